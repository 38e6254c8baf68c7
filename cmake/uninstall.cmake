# DESTDIR=... cmake -DMANIFEST=build/install_manifest.txt -DPREFIX=/usr/local -P uninstall.cmake
# Removes the files that an install listed. The list holds the paths under
# the prefix without DESTDIR, so a staged install is removed with the same
# DESTDIR. A directory that a removed file leaves empty goes too, up to two
# levels below the prefix: bin, share and share/man belong to the system.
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

  # The directories between the prefix and the file, deepest first.
  file(RELATIVE_PATH below_prefix "${PREFIX}" "${listed}")
  get_filename_component(directory "${below_prefix}" DIRECTORY)
  string(REGEX MATCHALL "[^/]+" levels "${directory}")
  list(LENGTH levels depth)
  while(depth GREATER 2)
    set(path "$ENV{DESTDIR}${PREFIX}/${directory}")
    file(GLOB left "${path}/*")
    if(NOT IS_DIRECTORY "${path}" OR left)
      break()
    endif()
    message(STATUS "Removing the empty ${path}")
    file(REMOVE_RECURSE "${path}")
    get_filename_component(directory "${directory}" DIRECTORY)
    math(EXPR depth "${depth} - 1")
  endwhile()
endforeach()
