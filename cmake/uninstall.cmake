# DESTDIR=... cmake -DMANIFEST=build/install_manifest.txt -P uninstall.cmake
# Removes the files that an install listed. The list holds the paths under
# the prefix without DESTDIR, so a staged install is removed with the same
# DESTDIR. The directories stay, since other programs' files may share them.
if(NOT EXISTS "${MANIFEST}")
  message(FATAL_ERROR "Nothing to uninstall: ${MANIFEST} is missing (install from this build first)")
endif()

file(STRINGS "${MANIFEST}" installed_files)
foreach(listed IN LISTS installed_files)
  set(installed "$ENV{DESTDIR}${listed}")
  if(EXISTS "${installed}" OR IS_SYMLINK "${installed}")
    message(STATUS "Removing ${installed}")
    file(REMOVE "${installed}")
    if(EXISTS "${installed}" OR IS_SYMLINK "${installed}")
      message(FATAL_ERROR "Could not remove ${installed}")
    endif()
  else()
    message(STATUS "Already gone: ${installed}")
  endif()
endforeach()
