# The gallery library folioweave_core: base layer, document, images, page writers, build pipeline and the
# TWAIN session (which loads a manager library at run time, so it needs no SANE). No GUI dependency. The
# include root is src/, so the layering test (tests/layering) keeps the library from including cli/,
# app/, ui/ or sane_manager/ headers.
add_library(folioweave_core STATIC
  src/base/default_program.cpp
  src/base/file_lock.cpp
  src/base/file_stamp.cpp
  src/base/file_system.cpp
  src/base/natural_order.cpp
  src/base/global_memory.cpp
  src/base/paths.cpp
  src/base/system_resources.cpp
  src/document/archive.cpp
  src/document/folioweave_doc.cpp
  src/document/image_folder.cpp
  src/document/image_list_edit.cpp
  src/document/project_file.cpp
  src/document/setting_rules.cpp
  src/html/cell_attributes.cpp
  src/html/framed_writer.cpp
  src/html/modern_files.cpp
  src/html/modern_writer.cpp
  src/html/html_page.cpp
  src/html/page_fragments.cpp
  src/html/page_geometry.cpp
  src/html/page_names.cpp
  src/html/page_plan.cpp
  src/html/picture_page_writer.cpp
  src/html/unframed_writer.cpp
  src/html/url_writer.cpp
  src/image/bmp_reader.cpp
  src/image/bmp_writer.cpp
  src/image/colour_profile.cpp
  src/image/dib_image.cpp
  src/image/exif_orientation.cpp
  src/image/heif_reader.cpp
  src/image/image_file.cpp
  src/image/image_format.cpp
  src/image/jpeg_decoder.cpp
  src/image/jpeg_error.cpp
  src/image/jpeg_reader.cpp
  src/image/jpeg_writer.cpp
  src/image/line_pass.cpp
  src/image/memory_budget.cpp
  src/image/metadata_caption.cpp
  src/image/picture_codec.cpp
  src/image/picture_formats.cpp
  src/image/png_reader.cpp
  src/image/png_text.cpp
  src/image/raster_image.cpp
  src/image/resample.cpp
  src/image/thumbnail_reader.cpp
  src/image/tiff_reader.cpp
  src/image/webp_reader.cpp
  src/pipeline/build_gallery.cpp
  src/pipeline/build_manifest.cpp
  src/pipeline/build_outputs.cpp
  src/pipeline/build_runner.cpp
  src/pipeline/convert_thumbnails.cpp
  src/pipeline/modern_outputs.cpp
  src/pipeline/parallel_convert.cpp
  src/pipeline/source_files.cpp
  src/pipeline/thumbnail_task.cpp
  src/twain/acquired_image.cpp
  src/twain/acquired_image_form.cpp
  src/twain/manager_library.cpp
  src/twain/twain_session.cpp
)
# The version header is generated into the build tree, beside the include root.
configure_file(src/base/version.h.in ${PROJECT_BINARY_DIR}/generated/base/version.h @ONLY)
target_include_directories(folioweave_core PUBLIC ${PROJECT_SOURCE_DIR}/src ${PROJECT_BINARY_DIR}/generated)
# The readers of the newer picture formats, colour profiles and metadata use Debian's libraries for them.
pkg_check_modules(PICTURE_CODECS REQUIRED IMPORTED_TARGET libpng libwebp libwebpdemux libtiff-4 libheif lcms2
                  exiv2 zlib)
# dl: the TWAIN session loads its manager with dlopen.
target_link_libraries(folioweave_core PUBLIC JPEG::JPEG Threads::Threads ${CMAKE_DL_LIBS}
  PRIVATE PkgConfig::EXIF PkgConfig::PICTURE_CODECS folioweave_warnings)
# The scanner manager, a shared library, links the library in.
set_target_properties(folioweave_core PROPERTIES POSITION_INDEPENDENT_CODE ON)
