# Scanner acquisition: the TWAIN session in the library (no SANE; it loads a manager at run time) and the
# handle layer that carries native transfers between modules.
target_sources(folioweave_core PRIVATE
  ${PROJECT_SOURCE_DIR}/src/base/global_memory.cpp
  ${PROJECT_SOURCE_DIR}/src/twain/twain_session.cpp)
target_link_libraries(folioweave_core PUBLIC ${CMAKE_DL_LIBS})
target_sources(folioweave_core PRIVATE
  ${PROJECT_SOURCE_DIR}/src/twain/acquired_image.cpp
  ${PROJECT_SOURCE_DIR}/src/twain/acquired_image_form.cpp)
