# The desktop program `folioweave`: the Qt Widgets shell (src/app) and editing interface (src/ui)
# over the gallery library. The code lives in a static library so that the GUI tests link it too.
find_package(Qt6 REQUIRED COMPONENTS Widgets)

add_library(folioweave_desktop STATIC
  src/app/folioweave_app.cpp
  src/app/frame_twain_host.cpp
  src/app/gallery_properties_dialog.cpp
  src/app/gui_load_questions.cpp
  src/app/main_frame.cpp
  src/app/project_file_guard.cpp
  src/ui/about_dialog.cpp
  src/ui/acquired_image_dialog.cpp
  src/ui/color_swatch.cpp
  src/ui/drag_list_ctrl.cpp
  src/ui/folioweave_view.cpp
  src/ui/gallery_page.cpp
  src/ui/gallery_sheet.cpp
  src/ui/group_name_dialog.cpp
  src/ui/html_options_page.cpp
  src/ui/html_thumb_page.cpp
  src/ui/hyperlink_static.cpp
  src/ui/image_file_filters.cpp
  src/ui/list_edits.cpp
  src/ui/message_box.cpp
  src/ui/number_text.cpp
  src/ui/open_link.cpp
  src/ui/overwrite_dialog.cpp
  src/ui/photo_preview.cpp
  src/ui/preferences_dialog.cpp
  src/ui/program_settings.cpp
  src/ui/progress_dialog.cpp
  src/ui/resources.cpp
  src/ui/splash_window.cpp
  src/ui/thumb_page.cpp
  src/ui/thumbnail_cache.cpp
  src/ui/thumbnail_delegate.cpp
  src/ui/thumbnail_loader.cpp
  data/folioweave.qrc)
set_target_properties(folioweave_desktop PROPERTIES AUTOMOC ON AUTORCC ON)
target_link_libraries(folioweave_desktop PUBLIC folioweave_core Qt6::Widgets PRIVATE folioweave_warnings)

add_executable(folioweave src/app/main.cpp)
target_link_libraries(folioweave PRIVATE folioweave_desktop folioweave_warnings)
# The scanner manager, which the program loads from beside itself, is built with it.
if(TARGET folioweave_sane_manager)
  add_dependencies(folioweave folioweave_sane_manager)
endif()
install(TARGETS folioweave)

# Desktop integration: the menu entry, the icons, the project file's MIME type and the AppStream
# metainfo that software centres show.
install(FILES data/folioweave.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES data/folioweave.svg DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
foreach(size 16 32 48 64 128)
  install(FILES data/folioweave-${size}.png DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps
          RENAME folioweave.png)
endforeach()
install(FILES data/folioweave.svg DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/mimetypes
        RENAME application-x-folioweave.svg)
install(FILES data/folioweave-mime.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/mime/packages
        RENAME folioweave.xml)
install(FILES data/org.folioweave.Folioweave.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)

if(FOLIOWEAVE_TESTS)
  # What `cmake --install` puts in place for the desktop, installed into a scratch prefix.
  add_test(NAME ui.install_desktop_files
    COMMAND bash ${PROJECT_SOURCE_DIR}/tests/ui/install_test.sh ${CMAKE_COMMAND} ${PROJECT_BINARY_DIR})
endif()
