# DESTDIR=... cmake -DBUILD=build-release -DPREFIX=/usr/local -P install.cmake
# Installs what the build made, stripped, and records beside the install's
# manifest the PREFIX, the DESTDIR and the directories that the install
# itself created, so that an uninstall removes those and nothing else. The
# files are first installed into a staging folder of the build, which tells
# which directories the install will need before one is made.
set(destdir "$ENV{DESTDIR}")
set(manifest "${BUILD}/install_manifest.txt")
set(record "${BUILD}/install_record.txt")
set(staging "${BUILD}/install-staging")

function(install_into into result)
  execute_process(COMMAND ${CMAKE_COMMAND} -E env "DESTDIR=${into}"
                          ${CMAKE_COMMAND} --install "${BUILD}" --strip --prefix "${PREFIX}"
                  RESULT_VARIABLE status ${ARGN})
  set(${result} ${status} PARENT_SCOPE)
endfunction()

file(REMOVE_RECURSE "${staging}")
install_into("${staging}" staged OUTPUT_QUIET)
file(REMOVE_RECURSE "${staging}")
if(NOT staged EQUAL 0)
  message(FATAL_ERROR "install: the build could not be staged")
endif()

# Every directory that holds an installed file, up to the root, deepest first.
file(STRINGS "${manifest}" installed_files)
set(needed)
foreach(listed IN LISTS installed_files)
  get_filename_component(directory "${listed}" DIRECTORY)
  while(NOT directory STREQUAL "/" AND NOT directory STREQUAL "")
    list(APPEND needed "${directory}")
    get_filename_component(directory "${directory}" DIRECTORY)
  endwhile()
endforeach()
list(REMOVE_DUPLICATES needed)
list(SORT needed)
list(REVERSE needed)
set(missing)
foreach(directory IN LISTS needed)
  if(NOT IS_DIRECTORY "${destdir}${directory}")
    list(APPEND missing "${directory}")
  endif()
endforeach()

install_into("${destdir}" installed)
if(NOT installed EQUAL 0)
  message(FATAL_ERROR "install: ${destdir}${PREFIX} cannot be written here. Install as root "
                      "(sudo make install), or for yourself: make install PREFIX=$HOME/.local")
endif()

set(lines "prefix ${PREFIX}\ndestdir ${destdir}\n")
foreach(directory IN LISTS missing)
  string(APPEND lines "created ${directory}\n")
endforeach()
file(WRITE "${record}" "${lines}")
