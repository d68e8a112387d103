#include "image/jpeg_writer.h"

#include <new>
#include <string>
#include <vector>

#include "base/file_system.h"
#include "image/jpeg_error.h"  // and jpeglib.h
#include "image/picture_codec.h"

namespace fw {

namespace {

// The library objects of one compression.
struct Compression {
  jpeg_compress_struct m_cinfo{};
  JpegErrorManager m_err{};
};

}  // namespace

JpegWriter::JpegWriter(int quality) : m_nQuality(quality) {}
JpegWriter::~JpegWriter() = default;

bool JpegWriter::CheckImage(const RasterImage& image, std::string* error) {
  // The buffer must really hold 3 bytes per pixel, or the encoder would read past it.
  if (image.m_nBitsPerPixel != 24 || image.m_nChannels != 3 || !image.m_pBits ||
      int64_t{image.m_nWidth} * image.m_nHeight * 3 > image.m_nSize) {
    if (error) *error = "Image must be a 24-bit per pixel image to use this JPEG compression algorithm";
    return false;
  }
  return true;
}

bool JpegWriter::Write(const RasterImage& image, const std::string& path, std::string* error) {
  if (!CheckImage(image, error)) return false;
  FILE* file = OpenFile(path, "wb");
  if (!file) {
    if (error) *error = "Unable to create file " + path;
    return false;
  }
  const bool ok = WriteStream(image, file, error);
  // A full disk may show only when the last buffered bytes are written.
  if (std::fclose(file) != 0 && ok) {
    if (error) *error = "Unable to write file " + path;
    return false;
  }
  return ok;
}

bool JpegWriter::WriteStream(const RasterImage& image, FILE* file, std::string* error) {
  if (!CheckImage(image, error)) return false;
  Compression state;
  jpeg_compress_struct& cinfo = state.m_cinfo;
  JpegErrorManager& err = state.m_err;
  cinfo.err = InitJpegErrorManager(&err);
  bool created = false;
  try {
    CallJpeg(err, [&] { jpeg_create_compress(&cinfo); });
    created = true;
    cinfo.image_width = static_cast<JDIMENSION>(image.m_nWidth);
    cinfo.image_height = static_cast<JDIMENSION>(image.m_nHeight);
    cinfo.input_components = 3;
    cinfo.in_color_space = JCS_RGB;
    CallJpeg(err, [&] {
      jpeg_stdio_dest(&cinfo, file);
      jpeg_set_defaults(&cinfo);
      jpeg_set_quality(&cinfo, m_nQuality, TRUE);
      jpeg_start_compress(&cinfo, TRUE);
    });
    // A profile for other data (grey, CMYK) would not describe these R, G, B pixels.
    if (IsRgbProfile(image.m_strIccProfile)) {
      const std::string& profile = image.m_strIccProfile;
      CallJpeg(err, [&] {
        jpeg_write_icc_profile(&cinfo, reinterpret_cast<const JOCTET*>(profile.data()),
                               static_cast<unsigned int>(profile.size()));
      });
    }

    std::vector<JSAMPROW> rows(static_cast<size_t>(image.m_nHeight));
    for (int y = 0; y < image.m_nHeight; ++y)
      rows[static_cast<size_t>(y)] = const_cast<JSAMPROW>(image.Row(y));
    JDIMENSION written = 0;
    CallJpeg(err, [&] { written = jpeg_write_scanlines(&cinfo, rows.data(), cinfo.image_height); });
    bool ok = true;
    if (written != cinfo.image_height) {
      char text[96];
      std::snprintf(text, sizeof text, "Only able to scan %u lines out of %d lines", written,
                    image.m_nHeight);
      if (error) *error = text;
      ok = false;
    }
    CallJpeg(err, [&] { jpeg_finish_compress(&cinfo); });
    jpeg_destroy_compress(&cinfo);
    return ok;
  } catch (const JPEGException& e) {
    if (error) *error = e.Text();
  } catch (const std::bad_alloc&) {
    if (error) *error = "Not enough memory for the image";
  }
  if (created) {
    jpeg_abort_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
  }
  return false;
}

}  // namespace fw
