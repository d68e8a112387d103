# The command-line front end, a thin main over the library.
add_executable(folioweave-cli
  src/cli/add_command.cpp
  src/cli/build_command.cpp
  src/cli/cli_common.cpp
  src/cli/main.cpp
  src/cli/new_command.cpp
  src/cli/set_command.cpp
  src/cli/setting_keys.cpp
  src/cli/show_command.cpp
  src/cli/terminal_host.cpp
)
target_link_libraries(folioweave-cli PRIVATE folioweave_core)
install(TARGETS folioweave-cli)
