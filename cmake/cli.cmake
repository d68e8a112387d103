# The command-line front end, a thin main over the library, with its manual page and bash completion.
find_package(CLI11 CONFIG REQUIRED)
add_executable(folioweave-cli
  src/cli/add_command.cpp
  src/cli/build_command.cpp
  src/cli/cli_common.cpp
  src/cli/edit_commands.cpp
  src/cli/keys_command.cpp
  src/cli/main.cpp
  src/cli/new_command.cpp
  src/cli/set_command.cpp
  src/cli/setting_keys.cpp
  src/cli/show_command.cpp
  src/cli/terminal_host.cpp
  src/cli/terminal_text.cpp
)
target_link_libraries(folioweave-cli PRIVATE folioweave_core CLI11::CLI11 folioweave_warnings)
install(TARGETS folioweave-cli)
install(FILES src/cli/folioweave-cli.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES src/cli/folioweave-cli.bash-completion DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions
        RENAME folioweave-cli)
