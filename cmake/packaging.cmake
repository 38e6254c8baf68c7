# Install rules beyond the program itself, and the Debian package (CPack).

# Installed directories get the usual modes whatever the umask of the build.
set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

# The manual page, compressed as Debian wants it: gzip -9, without the
# name and time stamp that would make every build differ.
set(MKBOOK_MANUAL_PAGE ${PROJECT_SOURCE_DIR}/docs/mkbook.1)
set(MKBOOK_MANUAL_PAGE_GZ ${PROJECT_BINARY_DIR}/mkbook.1.gz)
add_custom_command(
  OUTPUT ${MKBOOK_MANUAL_PAGE_GZ}
  COMMAND ${CMAKE_COMMAND} -DINPUT=${MKBOOK_MANUAL_PAGE} -DOUTPUT=${MKBOOK_MANUAL_PAGE_GZ}
          -P ${CMAKE_CURRENT_LIST_DIR}/compress_manual_page.cmake
  DEPENDS ${MKBOOK_MANUAL_PAGE} ${CMAKE_CURRENT_LIST_DIR}/compress_manual_page.cmake
  COMMENT "Compressing the manual page"
  VERBATIM)
add_custom_target(manual_page ALL DEPENDS ${MKBOOK_MANUAL_PAGE_GZ})
install(FILES ${MKBOOK_MANUAL_PAGE_GZ} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

# A stripped install (`make install`, the package) drops the compiler's
# version notes as well, as Debian's own packages do.
install(CODE "
  if(CMAKE_INSTALL_DO_STRIP)
    execute_process(
      COMMAND \"${CMAKE_OBJCOPY}\" --remove-section=.comment --remove-section=.note
              \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/mkbook\"
      COMMAND_ERROR_IS_FATAL ANY)
  endif()")

set(MKBOOK_MAINTAINER "mkbook maintainers <mkbook@localhost>"
    CACHE STRING "Maintainer field of the Debian package")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME mkbook)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT ${MKBOOK_MAINTAINER})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "make a book record file for a calculator's book reader")
set(CPACK_PACKAGE_DESCRIPTION
  "mkbook prepares a book for the book reader program of a 68k graphing
calculator. It asks for a title, an intro, a display style, a text file
and an output name on the terminal, reads the text file as comma- and
line-separated fields, shows each field as it goes, and writes the
five-line book record file that the reader loads.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${MKBOOK_MAINTAINER})
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# dpkg-shlibdeps finds the shared libraries the program links (libtinfo6,
# libc6) and writes Depends with their versions.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)

include(CPack)

if(MKBOOK_TESTS)
  # Builds the package as `make deb` does, in its own directory apart from
  # every other build, and checks its files, control fields and manual page.
  # It compiles the whole program once more, so it runs alone rather than
  # slow down the terminal tests beside it.
  add_test(NAME package_contents
           COMMAND bash ${PROJECT_SOURCE_DIR}/tests/package/check_deb.sh
                   --build ${CMAKE_CURRENT_BINARY_DIR}/package_contents)
  set_tests_properties(package_contents PROPERTIES
    LABELS package
    RUN_SERIAL TRUE
    SKIP_RETURN_CODE 77
    TIMEOUT 300)
endif()
