# Scanner acquisition. In the library: the TWAIN session (no SANE; it loads a manager at run time), the
# handle layer that carries native transfers between modules, the DIB conversion and the Acquire
# command's steps without windows.
target_sources(folioweave_core PRIVATE
  ${PROJECT_SOURCE_DIR}/src/base/global_memory.cpp
  ${PROJECT_SOURCE_DIR}/src/image/dib_image.cpp
  ${PROJECT_SOURCE_DIR}/src/twain/acquired_image.cpp
  ${PROJECT_SOURCE_DIR}/src/twain/acquired_image_form.cpp
  ${PROJECT_SOURCE_DIR}/src/twain/twain_session.cpp)
target_link_libraries(folioweave_core PUBLIC ${CMAKE_DL_LIBS})
