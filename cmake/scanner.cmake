# The TWAIN Data Source Manager over SANE, loaded by the session at run time: the only target that links
# SANE. Its protocol and SANE work (folioweave_sane_manager_logic, also linked by its tests) is apart from
# its Qt windows. It sits beside the programs, in the build tree and when installed, where the session
# looks for it by default.
pkg_check_modules(SANE IMPORTED_TARGET sane-backends)
find_package(Qt6 COMPONENTS Widgets QUIET)
if(SANE_FOUND AND Qt6_FOUND)
  add_library(folioweave_sane_manager_logic STATIC
    src/sane_manager/data_source_manager.cpp
    src/sane_manager/sane_backend.cpp
    src/sane_manager/sane_device.cpp
    src/sane_manager/scanned_image.cpp)
  set_target_properties(folioweave_sane_manager_logic PROPERTIES POSITION_INDEPENDENT_CODE ON)
  target_link_libraries(folioweave_sane_manager_logic PUBLIC folioweave_core PkgConfig::SANE PRIVATE folioweave_warnings)

  add_library(folioweave_sane_manager SHARED
    src/sane_manager/dsm_entry.cpp
    src/sane_manager/qt_manager_ui.cpp
    src/sane_manager/select_source_dialog.cpp
    src/sane_manager/source_window.cpp)
  target_link_libraries(folioweave_sane_manager PRIVATE folioweave_sane_manager_logic Qt6::Widgets folioweave_warnings)
  set_target_properties(folioweave_sane_manager PROPERTIES
    CXX_VISIBILITY_PRESET hidden
    LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})
  # Qt keeps pointers into the library (event type, deferred deletes), so it is never unloaded.
  # The library's own copy of folioweave_core stays inside it.
  target_link_options(folioweave_sane_manager PRIVATE -Wl,-z,nodelete -Wl,--exclude-libs,ALL)
  install(TARGETS folioweave_sane_manager LIBRARY DESTINATION ${CMAKE_INSTALL_BINDIR})
else()
  message(FATAL_ERROR "The scanner manager needs SANE (libsane-dev) and Qt 6 Widgets (qt6-base-dev): install "
    "them, or configure with -DFOLIOWEAVE_SCANNER=OFF (the scanner commands then stay inert)")
endif()
