#include "image/jpeg_writer.h"

#include <new>
#include <vector>

#include "base/file_system.h"

namespace fw {

JpegWriter::JpegWriter(int quality) : m_cinfo{}, m_err{}, m_nQuality(quality) {}
JpegWriter::~JpegWriter() = default;

bool JpegWriter::CheckImage(const RasterImage& image) {
  // The buffer must really hold 3 bytes per pixel, or the encoder would read past it.
  if (image.m_nBitsPerPixel != 24 || image.m_nChannels != 3 || !image.m_pBits ||
      int64_t{image.m_nWidth} * image.m_nHeight * 3 > image.m_nSize) {
    m_strLastError = "Image must be a 24-bit per pixel image to use this JPEG compression algorithm\n";
    return false;
  }
  return true;
}

bool JpegWriter::Write(const RasterImage& image, const std::string& path) {
  if (!CheckImage(image)) return false;
  FILE* file = OpenFile(path, "wb");
  if (!file) {
    m_strLastError = "Unable to create file " + path + "\n";
    return false;
  }
  const bool ok = WriteStream(image, file);
  // A full disk may show only when the last buffered bytes are written.
  if (std::fclose(file) != 0 && ok) {
    m_strLastError = "Unable to write file " + path + "\n";
    return false;
  }
  return ok;
}

bool JpegWriter::WriteStream(const RasterImage& image, FILE* file) {
  if (!CheckImage(image)) return false;
  m_cinfo.err = InitJpegErrorManager(&m_err);
  bool created = false;
  try {
    CallJpeg(m_err, [&] { jpeg_create_compress(&m_cinfo); });
    created = true;
    m_cinfo.image_width = static_cast<JDIMENSION>(image.m_nWidth);
    m_cinfo.image_height = static_cast<JDIMENSION>(image.m_nHeight);
    m_cinfo.input_components = 3;
    m_cinfo.in_color_space = JCS_RGB;
    CallJpeg(m_err, [&] {
      jpeg_stdio_dest(&m_cinfo, file);
      jpeg_set_defaults(&m_cinfo);
      jpeg_set_quality(&m_cinfo, m_nQuality, TRUE);
      jpeg_start_compress(&m_cinfo, TRUE);
    });

    std::vector<JSAMPROW> rows(static_cast<size_t>(image.m_nHeight));
    for (int y = 0; y < image.m_nHeight; ++y)
      rows[static_cast<size_t>(y)] = const_cast<JSAMPROW>(image.Row(y));
    JDIMENSION written = 0;
    CallJpeg(m_err, [&] { written = jpeg_write_scanlines(&m_cinfo, rows.data(), m_cinfo.image_height); });
    bool ok = true;
    if (written != m_cinfo.image_height) {
      char text[96];
      std::snprintf(text, sizeof text, "Only able to scan %u lines out of %d lines\n", written,
                    image.m_nHeight);
      m_strLastError = text;
      ok = false;
    }
    CallJpeg(m_err, [&] { jpeg_finish_compress(&m_cinfo); });
    jpeg_destroy_compress(&m_cinfo);
    return ok;
  } catch (const JPEGException& e) {
    m_strLastError = e.Text();
  } catch (const std::bad_alloc&) {
    m_strLastError = "Not enough memory for the image\n";
  }
  if (created) {
    jpeg_abort_compress(&m_cinfo);
    jpeg_destroy_compress(&m_cinfo);
  }
  return false;
}

}  // namespace fw
