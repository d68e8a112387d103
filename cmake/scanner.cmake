# The TWAIN Data Source Manager over SANE, loaded by the session at run time. Its protocol work
# (folioweave_sane_manager_logic: states, the device table, the helper's client; no SANE, no display) is
# apart from its Qt windows, and SANE itself runs in a helper process, folioweave-sane-helper
# (folioweave_sane_driver: the only code that links SANE), so that a hung backend costs one scan, never
# the program. Both sit beside the programs, in the build tree and when installed, where the session and
# the manager look for them by default.
pkg_check_modules(SANE IMPORTED_TARGET sane-backends)
find_package(Qt6 COMPONENTS Widgets QUIET)
if(SANE_FOUND AND Qt6_FOUND)
  add_library(folioweave_sane_manager_logic STATIC
    src/sane_manager/data_source_manager.cpp
    src/sane_manager/helper_protocol.cpp
    src/sane_manager/sane_helper_client.cpp
    src/sane_manager/scanned_image.cpp)
  set_target_properties(folioweave_sane_manager_logic PROPERTIES POSITION_INDEPENDENT_CODE ON)
  target_link_libraries(folioweave_sane_manager_logic PUBLIC folioweave_core ${CMAKE_DL_LIBS}
    PRIVATE folioweave_warnings)

  add_library(folioweave_sane_driver STATIC
    src/sane_manager/sane_backend.cpp
    src/sane_manager/sane_device.cpp)
  target_link_libraries(folioweave_sane_driver PUBLIC folioweave_sane_manager_logic PkgConfig::SANE
    PRIVATE folioweave_warnings)

  add_executable(folioweave-sane-helper src/sane_manager/sane_helper_main.cpp)
  target_link_libraries(folioweave-sane-helper PRIVATE folioweave_sane_driver folioweave_warnings)
  set_target_properties(folioweave-sane-helper PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})

  add_library(folioweave_sane_manager SHARED
    src/sane_manager/dsm_entry.cpp
    src/sane_manager/preview_area.cpp
    src/sane_manager/qt_manager_ui.cpp
    src/sane_manager/select_source_dialog.cpp
    src/sane_manager/source_window.cpp)
  target_link_libraries(folioweave_sane_manager PRIVATE folioweave_sane_manager_logic Qt6::Widgets folioweave_warnings)
  add_dependencies(folioweave_sane_manager folioweave-sane-helper)
  set_target_properties(folioweave_sane_manager PROPERTIES
    CXX_VISIBILITY_PRESET hidden
    LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})
  # Qt keeps pointers into the library (event type, deferred deletes), so it is never unloaded.
  # The library's own copy of folioweave_core stays inside it.
  target_link_options(folioweave_sane_manager PRIVATE -Wl,-z,nodelete -Wl,--exclude-libs,ALL)
  install(TARGETS folioweave_sane_manager LIBRARY DESTINATION ${CMAKE_INSTALL_BINDIR})
  install(TARGETS folioweave-sane-helper RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
else()
  message(FATAL_ERROR "The scanner manager needs SANE (libsane-dev) and Qt 6 Widgets (qt6-base-dev): install "
    "them, or configure with -DFOLIOWEAVE_SCANNER=OFF (the scanner commands then stay inert)")
endif()
