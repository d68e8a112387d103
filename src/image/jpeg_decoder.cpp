#include "image/jpeg_decoder.h"

#include <algorithm>
#include <cstdlib>
#include <new>
#include <vector>

#include "image/exif_orientation.h"
#include "image/jpeg_error.h"  // and jpeglib.h
#include "image/raster_image.h"

namespace fw {

namespace {

// What the progress monitor keeps of the scans read so far; m_mgr first, so that the library's pointer
// to it points to the whole.
struct ScanGuard {
  jpeg_progress_mgr m_mgr{};
  int m_nLastScan = 0;
  int64_t m_nBlocks = 0;  // 8 x 8 blocks the scans so far decode
};

// The library objects of one decompression.
struct Decompression {
  jpeg_decompress_struct m_cinfo{};
  JpegErrorManager m_err{};
  ScanGuard m_guard{};
};

// Called before every row of input the library absorbs. Each scan costs a pass over the blocks of its
// components, even an empty one, so the blocks of all scans are counted as each scan begins.
void OnProgress(j_common_ptr common) {
  if (!common->is_decompressor) return;
  auto* cinfo = reinterpret_cast<j_decompress_ptr>(common);
  auto* guard = reinterpret_cast<ScanGuard*>(cinfo->progress);
  if (cinfo->input_scan_number == guard->m_nLastScan) return;
  guard->m_nLastScan = cinfo->input_scan_number;
  if (cinfo->input_scan_number > JpegDecoder::kMaxScans) FailJpeg(common, "Too many scans in the JPEG file");
  for (int i = 0; i < cinfo->comps_in_scan && i < MAX_COMPS_IN_SCAN; ++i) {
    const jpeg_component_info* comp = cinfo->cur_comp_info[i];
    if (comp) guard->m_nBlocks += int64_t{comp->width_in_blocks} * comp->height_in_blocks;
  }
  if (guard->m_nBlocks > JpegDecoder::kMaxScanBlocks)
    FailJpeg(common, "The JPEG file has too many scans for a picture of its size");
}

// Bytes of the whole-image coefficient buffer libjpeg makes for a file of several scans (each
// component's blocks, padded to its sampling factors, 64 two-byte coefficients each), and of its row
// buffers at the output size.
int64_t CodecBytes(const jpeg_decompress_struct& cinfo, bool multiScan) {
  int64_t bytes = int64_t{1} << 20;  // tables, markers, the library's own structures
  for (int c = 0; c < cinfo.num_components; ++c) {
    const jpeg_component_info& comp = cinfo.comp_info[c];
    const int64_t h = std::max(comp.h_samp_factor, 1), v = std::max(comp.v_samp_factor, 1);
    const int64_t wide = (int64_t{comp.width_in_blocks} + h - 1) / h * h;
    const int64_t high = (int64_t{comp.height_in_blocks} + v - 1) / v * v;
    if (multiScan) bytes += wide * high * static_cast<int64_t>(sizeof(JBLOCK));
    // A few block rows of samples per component, for the inverse DCT and the upsampler's context.
    bytes += wide * DCTSIZE * v * DCTSIZE * 3;
  }
  bytes += int64_t{cinfo.output_width} * std::max(cinfo.out_color_components, 1) *
           std::max(cinfo.max_v_samp_factor, 1) * 4;
  return bytes;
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

JpegDecoder::JpegDecoder() : m_nMaxImageBytes(RasterImage::kMaxBytes), m_nMemoryBudget(kDecodeMemoryBudget) {}
JpegDecoder::~JpegDecoder() = default;

bool JpegDecoder::ReadHeader(FILE* file, JpegHeader* header, std::string* error) {
  return Run(file, header, nullptr, error);
}

bool JpegDecoder::Decode(FILE* file, JpegRowSink& sink, std::string* error) {
  JpegHeader header;
  return Run(file, &header, &sink, error);
}

bool JpegDecoder::Run(FILE* file, JpegHeader* header, JpegRowSink* sink, std::string* error) {
  Decompression state;
  jpeg_decompress_struct& cinfo = state.m_cinfo;
  JpegErrorManager& err = state.m_err;
  cinfo.err = InitJpegErrorManager(&err);
  m_nWarnings = 0;
  m_strDamage.clear();
  m_bOverBudget = false;
  bool created = false;
  try {
    CallJpeg(err, [&] { jpeg_create_decompress(&cinfo); });
    created = true;
    state.m_guard.m_mgr.progress_monitor = OnProgress;
    cinfo.progress = &state.m_guard.m_mgr;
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
    // libjpeg keeps every coefficient of a file of several scans until the last one has been read.
    header->m_bMultiScan = cinfo.progressive_mode || cinfo.comps_in_scan < cinfo.num_components;
    CallJpeg(err, [&] { jpeg_calc_output_dimensions(&cinfo); });
    header->m_nCodecBytes = CodecBytes(cinfo, header->m_bMultiScan);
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
    if (channels != 1 && channels != 3) throw JPEGException("Unsupported JPEG colour space");
    const int64_t bytes = width * height * channels;
    if (bytes > m_nMaxImageBytes || bytes > RasterImage::kMaxBytes)
      throw JPEGException("Image is too large to decode");
    if (!sink) {
      m_nWarnings = err.m_mgr.num_warnings;
      jpeg_destroy_decompress(&cinfo);
      return true;
    }
    const int64_t codec = CodecBytes(cinfo, header->m_bMultiScan);
    const int64_t needed =
        codec + sink->BytesNeeded(static_cast<int>(width), static_cast<int>(height), channels);
    if (needed > m_nMemoryBudget) {
      m_bOverBudget = true;
      throw JPEGException(OverBudgetText(header->m_nWidth, header->m_nHeight, needed, m_nMemoryBudget));
    }
    // libjpeg's own accounting holds its whole-image buffers to what is left: past it, it fails
    // rather than allocate.
    int64_t libraryLimit = m_nMemoryBudget - (needed - codec);
    if (m_nMaxImageBytes < RasterImage::kMaxBytes)
      libraryLimit = std::min(libraryLimit, 4 * m_nMaxImageBytes + (16 << 20));
    cinfo.mem->max_memory_to_use = static_cast<long>(libraryLimit);
    std::string refusal;
    if (!sink->Begin(static_cast<int>(width), static_cast<int>(height), channels, &refusal))
      throw JPEGException(refusal);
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
    if (shortRead && error) *error = "Unable to scan a line";
    // Finishing an unfinished decompression is itself a library error, which lands in the handler below.
    CallJpeg(err, [&] { jpeg_finish_decompress(&cinfo); });
    m_nWarnings = err.m_mgr.num_warnings;
    if (err.m_nDamage > 0) m_strDamage = err.m_szDamage;
    jpeg_destroy_decompress(&cinfo);
    return true;
  } catch (const JPEGException& e) {
    if (error) *error = e.Text();
    if (state.m_guard.m_nBlocks > kMaxScanBlocks || state.m_guard.m_nLastScan > kMaxScans)
      m_bOverBudget = true;
  } catch (const std::bad_alloc&) {
    if (error) *error = "Not enough memory for the image";
  }
  if (created) jpeg_destroy_decompress(&cinfo);
  return false;
}

}  // namespace fw
