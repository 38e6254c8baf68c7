# DESTDIR=... cmake -DBUILD=build-release -DPREFIX=/usr/local -P uninstall.cmake
# Removes what the install from this build put in place: the files of its
# manifest, then the directories that the install itself created, where they
# are empty. Nothing else: a PREFIX or DESTDIR other than the install's is
# refused, with the install's named.
set(destdir "$ENV{DESTDIR}")
set(manifest "${BUILD}/install_manifest.txt")
set(record "${BUILD}/install_record.txt")
if(NOT EXISTS "${record}" OR NOT EXISTS "${manifest}")
  message(FATAL_ERROR "uninstall: nothing was installed from ${BUILD}")
endif()

file(STRINGS "${record}" record_lines)
set(installed_prefix)
set(installed_destdir)
set(created)
foreach(line IN LISTS record_lines)
  if(line MATCHES "^prefix (.*)$")
    set(installed_prefix "${CMAKE_MATCH_1}")
  elseif(line MATCHES "^destdir (.*)$")
    set(installed_destdir "${CMAKE_MATCH_1}")
  elseif(line MATCHES "^created (.+)$")
    list(APPEND created "${CMAKE_MATCH_1}")
  endif()
endforeach()
if(NOT PREFIX STREQUAL installed_prefix OR NOT destdir STREQUAL installed_destdir)
  message(FATAL_ERROR "uninstall: this build was installed with PREFIX=${installed_prefix} "
                      "DESTDIR=${installed_destdir}; give make uninstall the same")
endif()

file(STRINGS "${manifest}" installed_files)
foreach(listed IN LISTS installed_files)
  set(installed "${destdir}${listed}")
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

# Deepest first, as recorded: a directory goes only when it is empty.
foreach(directory IN LISTS created)
  set(path "${destdir}${directory}")
  file(GLOB left LIST_DIRECTORIES true "${path}/*" "${path}/.*")
  if(IS_DIRECTORY "${path}" AND NOT IS_SYMLINK "${path}" AND NOT left)
    message(STATUS "Removing the empty ${path}")
    file(REMOVE_RECURSE "${path}")
  endif()
endforeach()
file(REMOVE "${record}" "${manifest}")
