# What is installed beside the program: its manual page and its bash
# completion. The Debian package (debian/) installs these rules too.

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

# bash-completion loads a command's completion on first use from
# share/bash-completion/completions, under every folder of XDG_DATA_DIRS
# (/usr/local/share and /usr/share) and under ~/.local/share.
install(FILES ${PROJECT_SOURCE_DIR}/completion/mkbook.bash
        DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions RENAME mkbook)

# A stripped install (`make install`) drops the compiler's version notes as
# well, as Debian's own packages do.
install(CODE "
  if(CMAKE_INSTALL_DO_STRIP)
    execute_process(
      COMMAND \"${CMAKE_OBJCOPY}\" --remove-section=.comment --remove-section=.note
              \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/mkbook\"
      COMMAND_ERROR_IS_FATAL ANY)
  endif()")

if(MKBOOK_TESTS)
  # The completion offers the options that --help lists, and completes them
  # and their values.
  add_test(NAME bash_completion
           COMMAND bash ${PROJECT_SOURCE_DIR}/tests/package/check_completion.sh
                   ${PROJECT_SOURCE_DIR}/completion/mkbook.bash $<TARGET_FILE:mkbook>
           WORKING_DIRECTORY ${PROJECT_SOURCE_DIR})
endif()
