#include "image/jpeg_reader.h"

#include <new>

#include "base/file_system.h"

namespace fw {

JpegReader::JpegReader() : m_cinfo{}, m_err{}, m_progress{} {}
JpegReader::~JpegReader() = default;

std::unique_ptr<RasterImage> JpegReader::Read(const std::string& path) {
  FILE* file = OpenFile(path, "rb");
  if (!file) {
    m_strLastError = "Unable to open file " + path + "\n";
    return nullptr;
  }
  auto image = ReadStream(file);
  std::fclose(file);
  return image;
}

std::unique_ptr<RasterImage> JpegReader::ReadMemory(const uint8_t* data, size_t size) {
  static uint8_t nothing = 0;
  FILE* file = fmemopen(data ? const_cast<uint8_t*>(data) : &nothing, data ? size : 0, "rb");
  if (!file) {
    m_strLastError = "Unable to open memory buffer\n";
    return nullptr;
  }
  auto image = ReadStream(file);
  std::fclose(file);
  return image;
}

void JpegReader::OnProgress(j_common_ptr cinfo) {
  if (cinfo->is_decompressor && reinterpret_cast<j_decompress_ptr>(cinfo)->input_scan_number > kMaxScans)
    FailJpeg(cinfo, "Too many scans in the JPEG file\n");
}

std::unique_ptr<RasterImage> JpegReader::ReadStream(FILE* file) {
  m_cinfo.err = InitJpegErrorManager(&m_err);
  bool created = false;
  try {
    CallJpeg(m_err, [&] { jpeg_create_decompress(&m_cinfo); });
    created = true;
    m_progress.progress_monitor = OnProgress;
    m_cinfo.progress = &m_progress;
    CallJpeg(m_err, [&] {
      jpeg_stdio_src(&m_cinfo, file);
      jpeg_read_header(&m_cinfo, TRUE);
      jpeg_calc_output_dimensions(&m_cinfo);
    });

    const int64_t width = m_cinfo.output_width;
    const int64_t height = m_cinfo.output_height;
    const int64_t components = m_cinfo.output_components;
    const int64_t bytes = width * height * components;
    if (bytes > m_nMaxImageBytes || bytes > RasterImage::kMaxBytes)
      throw JPEGException(1, "Image is too large to decode\n");
    if (m_nMaxImageBytes < RasterImage::kMaxBytes)
      m_cinfo.mem->max_memory_to_use = 4 * m_nMaxImageBytes + (16 << 20);
    CallJpeg(m_err, [&] { jpeg_start_decompress(&m_cinfo); });

    std::unique_ptr<uint8_t[]> pixels(new (std::nothrow) uint8_t[static_cast<size_t>(bytes)]);
    if (!pixels) throw JPEGException(1, "Not enough memory for the image\n");
    const size_t stride = static_cast<size_t>(width * components);
    bool short_read = false;
    CallJpeg(m_err, [&] {
      while (m_cinfo.output_scanline < m_cinfo.output_height) {
        JSAMPROW row = pixels.get() + m_cinfo.output_scanline * stride;
        if (jpeg_read_scanlines(&m_cinfo, &row, 1) != 1) {
          short_read = true;
          break;
        }
      }
    });
    if (short_read) m_strLastError = "Unable to scan a line";

    std::unique_ptr<RasterImage> image;
    if (m_cinfo.output_scanline == m_cinfo.output_height) {
      image = std::make_unique<RasterImage>();
      image->Adopt(std::move(pixels), static_cast<int>(width), static_cast<int>(height),
                   static_cast<int>(components), static_cast<int>(8 * components));
    }
    // Finishing an unfinished decompression is itself a library error, which lands in the handler below.
    CallJpeg(m_err, [&] { jpeg_finish_decompress(&m_cinfo); });
    jpeg_destroy_decompress(&m_cinfo);
    return image;
  } catch (const JPEGException& e) {
    m_strLastError = e.Text();
  } catch (const std::bad_alloc&) {
    m_strLastError = "Not enough memory for the image\n";
  }
  if (created) jpeg_destroy_decompress(&m_cinfo);
  return nullptr;
}

}  // namespace fw
