#include "image/jpeg_decoder.h"

#include <cstdlib>
#include <new>
#include <vector>

#include "image/exif_orientation.h"
#include "image/jpeg_error.h"  // and jpeglib.h
#include "image/raster_image.h"

namespace fw {

namespace {

// The library objects of one decompression.
struct Decompression {
  jpeg_decompress_struct m_cinfo{};
  JpegErrorManager m_err{};
  jpeg_progress_mgr m_progress{};
};

void OnProgress(j_common_ptr cinfo) {
  if (cinfo->is_decompressor &&
      reinterpret_cast<j_decompress_ptr>(cinfo)->input_scan_number > JpegDecoder::kMaxScans)
    FailJpeg(cinfo, "Too many scans in the JPEG file\n");
}

int OrientationOf(const jpeg_decompress_struct& cinfo) {
  for (jpeg_saved_marker_ptr m = cinfo.marker_list; m; m = m->next)
    if (m->marker == JPEG_APP0 + 1) {
      const int orientation = ExifOrientation::FromApp1(m->data, m->data_length);
      if (orientation != ExifOrientation::kNormal) return orientation;
    }
  return ExifOrientation::kNormal;
}

// The profile the APP2 markers carry; a damaged or partial set of chunks counts as none.
std::string IccProfileOf(jpeg_decompress_struct& cinfo, JpegErrorManager& err) {
  JOCTET* data = nullptr;
  unsigned int length = 0;
  boolean found = FALSE;
  CallJpeg(err, [&] { found = jpeg_read_icc_profile(&cinfo, &data, &length); });
  std::string profile;
  if (found && data) profile.assign(reinterpret_cast<const char*>(data), length);
  std::free(data);
  return profile;
}

// One ink value times another, over 255, rounded.
inline uint8_t Ink(int a, int b) { return static_cast<uint8_t>((a * b + 127) / 255); }

// libjpeg gives CMYK (it turns YCCK into CMYK itself). Adobe's files store each ink inverted, 255 meaning
// none, so a channel is C x K / 255; other files store the ink itself.
void CmykToRgb(const uint8_t* in, uint8_t* out, int width, bool inverted) {
  for (int x = 0; x < width; ++x, in += 4, out += 3) {
    const int k = inverted ? in[3] : 255 - in[3];
    for (int c = 0; c < 3; ++c) out[c] = Ink(inverted ? in[c] : 255 - in[c], k);
  }
}

}  // namespace

JpegDecoder::JpegDecoder() : m_nMaxImageBytes(RasterImage::kMaxBytes) {}
JpegDecoder::~JpegDecoder() = default;

bool JpegDecoder::ReadHeader(FILE* file, JpegHeader* header) { return Run(file, header, nullptr); }

bool JpegDecoder::Decode(FILE* file, JpegRowSink& sink) {
  JpegHeader header;
  return Run(file, &header, &sink);
}

bool JpegDecoder::Run(FILE* file, JpegHeader* header, JpegRowSink* sink) {
  Decompression state;
  jpeg_decompress_struct& cinfo = state.m_cinfo;
  JpegErrorManager& err = state.m_err;
  cinfo.err = InitJpegErrorManager(&err);
  m_nWarnings = 0;
  bool created = false;
  try {
    CallJpeg(err, [&] { jpeg_create_decompress(&cinfo); });
    created = true;
    state.m_progress.progress_monitor = OnProgress;
    cinfo.progress = &state.m_progress;
    CallJpeg(err, [&] {
      jpeg_stdio_src(&cinfo, file);
      jpeg_save_markers(&cinfo, JPEG_APP0 + 1, 0xFFFF);
      jpeg_save_markers(&cinfo, JPEG_APP0 + 2, 0xFFFF);
      jpeg_read_header(&cinfo, TRUE);
    });
    const bool cmyk = cinfo.jpeg_color_space == JCS_CMYK || cinfo.jpeg_color_space == JCS_YCCK;
    if (cmyk) cinfo.out_color_space = JCS_CMYK;
    header->m_nWidth = static_cast<int>(cinfo.image_width);
    header->m_nHeight = static_cast<int>(cinfo.image_height);
    header->m_nChannels = cinfo.num_components == 1 ? 1 : 3;
    header->m_nOrientation = OrientationOf(cinfo);
    header->m_strIccProfile = IccProfileOf(cinfo, err);
    // The header alone still refuses what a full decode would refuse before its first pixel.
    const int scale = sink ? sink->ChooseScale(*header) : 1;
    if (scale == 2 || scale == 4 || scale == 8) {
      cinfo.scale_num = 1;
      cinfo.scale_denom = static_cast<unsigned int>(scale);
    }
    CallJpeg(err, [&] { jpeg_calc_output_dimensions(&cinfo); });
    const int64_t width = cinfo.output_width;
    const int64_t height = cinfo.output_height;
    const int components = cinfo.output_components;
    const int channels = cmyk ? 3 : components;
    if (channels != 1 && channels != 3) throw JPEGException(1, "Unsupported JPEG colour space\n");
    const int64_t bytes = width * height * channels;
    if (bytes > m_nMaxImageBytes || bytes > RasterImage::kMaxBytes)
      throw JPEGException(1, "Image is too large to decode\n");
    if (!sink) {
      m_nWarnings = err.m_mgr.num_warnings;
      jpeg_destroy_decompress(&cinfo);
      return true;
    }
    if (m_nMaxImageBytes < RasterImage::kMaxBytes)
      cinfo.mem->max_memory_to_use = 4 * m_nMaxImageBytes + (16 << 20);
    std::string refusal;
    if (!sink->Begin(static_cast<int>(width), static_cast<int>(height), channels, &refusal))
      throw JPEGException(1, refusal);
    CallJpeg(err, [&] { jpeg_start_decompress(&cinfo); });

    std::vector<uint8_t> line(static_cast<size_t>(width * components));
    std::vector<uint8_t> rgb(cmyk ? static_cast<size_t>(width * 3) : 0);
    bool shortRead = false;
    JDIMENSION y = 0;
    while (!shortRead && cinfo.output_scanline < cinfo.output_height) {
      JSAMPROW row = line.data();
      CallJpeg(err, [&] {
        y = cinfo.output_scanline;
        shortRead = jpeg_read_scanlines(&cinfo, &row, 1) != 1;
      });
      if (shortRead) break;
      if (cmyk) {
        CmykToRgb(line.data(), rgb.data(), static_cast<int>(width), cinfo.saw_Adobe_marker);
        sink->Row(static_cast<int>(y), rgb.data());
      } else {
        sink->Row(static_cast<int>(y), line.data());
      }
    }
    if (shortRead) m_strLastError = "Unable to scan a line";
    // Finishing an unfinished decompression is itself a library error, which lands in the handler below.
    CallJpeg(err, [&] { jpeg_finish_decompress(&cinfo); });
    m_nWarnings = err.m_mgr.num_warnings;
    jpeg_destroy_decompress(&cinfo);
    return true;
  } catch (const JPEGException& e) {
    m_strLastError = e.Text();
  } catch (const std::bad_alloc&) {
    m_strLastError = "Not enough memory for the image\n";
  }
  if (created) jpeg_destroy_decompress(&cinfo);
  return false;
}

}  // namespace fw
