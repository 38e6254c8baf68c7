# Install rules beyond the program itself, and the Debian package (CPack).

# Installed directories get the usual modes whatever the umask of the build.
set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

# Compresses SOURCE into the build as NAME.gz, as Debian wants it: gzip -9,
# without the name and time stamp that would make every build differ.
function(mkbook_gzip target source name)
  set(compressed ${PROJECT_BINARY_DIR}/${name}.gz)
  add_custom_command(
    OUTPUT ${compressed}
    COMMAND ${CMAKE_COMMAND} -DINPUT=${source} -DOUTPUT=${compressed}
            -P ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/gzip_reproducibly.cmake
    DEPENDS ${source} ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/gzip_reproducibly.cmake
    COMMENT "Compressing ${name}"
    VERBATIM)
  add_custom_target(${target} ALL DEPENDS ${compressed})
  set(${target}_gz ${compressed} PARENT_SCOPE)
endfunction()

mkbook_gzip(manual_page ${PROJECT_SOURCE_DIR}/docs/mkbook.1 mkbook.1)
install(FILES ${manual_page_gz} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

# The licence in Debian's machine-readable copyright format, and the
# history of releases, where Debian keeps them for every package. Only the
# package carries them (the component "package"): `make install` copies the
# program and its manual page alone.
file(READ ${PROJECT_SOURCE_DIR}/LICENSE licence)
string(REGEX MATCH "Copyright \\(c\\) ([^\n]*)" copyright_line "${licence}")
set(copyright_holder "${CMAKE_MATCH_1}")
string(REGEX REPLACE "^MIT License\n\nCopyright[^\n]*\n\n" "" licence_terms "${licence}")
string(REGEX REPLACE "\n+$" "" licence_terms "${licence_terms}")
# Continuation lines start with a space; an empty one is " .".
string(REGEX REPLACE "\n\n" "\n.\n" licence_terms "${licence_terms}")
string(REGEX REPLACE "\n" "\n " licence_terms "${licence_terms}")
file(WRITE ${PROJECT_BINARY_DIR}/copyright
"Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/
Upstream-Name: mkbook

Files: *
Copyright: ${copyright_holder}
License: Expat
 ${licence_terms}
")
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/LICENSE)
install(FILES ${PROJECT_BINARY_DIR}/copyright
        DESTINATION ${CMAKE_INSTALL_DOCDIR} COMPONENT package EXCLUDE_FROM_ALL)
mkbook_gzip(changelog ${PROJECT_SOURCE_DIR}/docs/changelog changelog)
install(FILES ${changelog_gz} DESTINATION ${CMAKE_INSTALL_DOCDIR} COMPONENT package EXCLUDE_FROM_ALL)

# A stripped install (`make install`, the package) drops the compiler's
# version notes as well, as Debian's own packages do.
install(CODE "
  if(CMAKE_INSTALL_DO_STRIP)
    execute_process(
      COMMAND \"${CMAKE_OBJCOPY}\" --remove-section=.comment --remove-section=.note
              \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/mkbook\"
      COMMAND_ERROR_IS_FATAL ANY)
  endif()")

# The project itself, at the address its commits carry.
set(MKBOOK_MAINTAINER "mkbook maintainers <maintainers@users.noreply.c-seed-170b725f.example>")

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
# One package of everything, the files that only the package carries included.
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_GROUPING ALL_COMPONENTS_IN_ONE)
set(CPACK_COMPONENTS_ALL Unspecified package)

set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${MKBOOK_MAINTAINER})
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# dpkg-shlibdeps finds the shared libraries the program links (libc6) and
# writes Depends with their versions; libtinfo6, which the dialogue opens
# when it runs, it cannot see.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libtinfo6")
# Nor the library that --ascii opens at run time: its package, the one that
# holds its soname, is named by hand too.
execute_process(COMMAND dpkg-query -S "*/${MKBOOK_UNISTRING_SONAME}"
                OUTPUT_VARIABLE unistring_owner RESULT_VARIABLE unistring_query ERROR_QUIET)
if(unistring_query EQUAL 0 AND unistring_owner MATCHES "^([^:, ]+)")
  string(APPEND CPACK_DEBIAN_PACKAGE_DEPENDS ", ${CMAKE_MATCH_1}")
endif()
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
