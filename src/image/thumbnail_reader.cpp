#include "image/thumbnail_reader.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "base/file_system.h"
#include "image/exif_orientation.h"
#include "image/jpeg_decoder.h"
#include "image/line_pass.h"

namespace fw {

namespace {

bool SizeIsPossible(ImageSize size) {
  return size.m_nWidth > 0 && size.m_nHeight > 0 &&
         int64_t{size.m_nWidth} * size.m_nHeight * 3 <= RasterImage::kMaxBytes;
}

ImageSize Shown(int width, int height, int orientation) {
  return ExifOrientation::SwapsAxes(orientation) ? ImageSize{height, width} : ImageSize{width, height};
}

// What the streamed passes keep beside the codec: the width pass's result (all its rows, an upper
// bound for the height pass made as the rows arrive, which keeps the output and a ring of at most 16
// rows instead), and the plans of both passes (spans, edges and fixed terms: at most 144 bytes a
// pixel).
int64_t StreamedPassBytes(ImageSize shown, ImageSize target) {
  return int64_t{target.m_nWidth} * (shown.m_nHeight + 16) * 3 +
         (int64_t{shown.m_nWidth} + shown.m_nHeight) * 144;
}

// Resamples each decoded row into the width pass's result, which is all that is kept of the picture:
// thumbnail width x picture height. For orientations that swap the axes a shown row is a stored column,
// so the width pass gathers each output column from the rows it covers and finishes it once its last
// row has arrived; that needs the area average, whose sum is exact in any order.
class StreamingSink : public JpegRowSink {
 public:
  StreamingSink(const ThumbnailReader::Sizer& sizer, bool fast) : m_sizer(sizer), m_bFast(fast) {}

  int ChooseScale(const JpegHeader& header) override {
    m_nOrientation = header.m_nOrientation;
    m_strIccProfile = header.m_strIccProfile;
    m_picture = Shown(header.m_nWidth, header.m_nHeight, m_nOrientation);
    m_target = m_sizer(m_picture);
    m_bWanted = SizeIsPossible(m_target);
    return m_bFast && m_bWanted ? ThumbnailReader::FastScale(m_picture, m_target) : 1;
  }

  bool Begin(int width, int height, int channels, std::string* error) override {
    m_nStoredWidth = width;
    m_nChannels = channels;
    if (!m_bWanted) return true;  // decoded for its verdict only
    const ImageSize shown = Shown(width, height, m_nOrientation);
    m_bSwap = ExifOrientation::SwapsAxes(m_nOrientation);
    m_pass = std::make_unique<LinePass>(shown.m_nWidth, m_target.m_nWidth, RasterImage().m_nFilterRadius);
    m_bIdentity = shown.m_nWidth == m_target.m_nWidth;
    // A column gathered from rows needs the order-free area average; the rest is left to a whole decode.
    if (m_bSwap && !m_bIdentity && !m_pass->Shrinks()) return Refuse(error);
    if (int64_t{m_target.m_nWidth} * shown.m_nHeight * 3 > RasterImage::kMaxBytes) return Refuse(error);
    m_map = ExifOrientation::SourceMap(m_nOrientation, width, height);
    if (!m_bSwap && m_map.m_nRowY > 0 && m_target.m_nHeight < shown.m_nHeight) PlanHeightPass(shown.m_nHeight);
    m_pRows = std::make_unique<RasterImage>();
    if (!m_pRows->Allocate(m_target.m_nWidth, m_pHeight ? m_target.m_nHeight : shown.m_nHeight, 3, 24)) {
      *error = "Not enough memory for the image";
      return false;
    }
    m_pRows->m_strIccProfile = std::move(m_strIccProfile);
    m_rgb.resize(static_cast<size_t>(width) * 3);
    if (m_bSwap)
      PlanColumns(shown.m_nWidth);
    else
      m_line.resize(static_cast<size_t>(width) * 3);
    return true;
  }

  void Row(int y, const uint8_t* row) override {
    if (!m_pRows) return;
    const uint8_t* rgb = row;
    if (m_nChannels == 1) {
      for (int x = 0; x < m_nStoredWidth; ++x) m_rgb[3 * x] = m_rgb[3 * x + 1] = m_rgb[3 * x + 2] = row[x];
      rgb = m_rgb.data();
    }
    if (m_bSwap)
      GatherColumn(y, rgb);
    else
      ScaleRow(y, rgb);
  }

  // The passes (StreamedPassBytes) and the row buffers; for turned pictures also the plan of which
  // output column takes which row, and the sums of the columns being gathered.
  int64_t BytesNeeded(int width, int height, int channels) const override {
    int64_t bytes = int64_t{width} * 3 * 3;
    if (!m_bWanted) return bytes;
    const ImageSize shown = Shown(width, height, m_nOrientation);
    bytes += StreamedPassBytes(shown, m_target);
    if (ExifOrientation::SwapsAxes(m_nOrientation))
      bytes += int64_t{shown.m_nWidth} * 80 + int64_t{width} * 3 * 8 * 4;
    return bytes;
  }

  // With the height pass made as the rows arrive, the output rows that no row finished (none, once
  // every row is in) are left black rather than undefined.
  void FinishRows() {
    if (!m_pHeight || !m_pRows) return;
    for (; m_nNextOutput < m_pRows->m_nHeight; ++m_nNextOutput)
      std::memset(m_pRows->Row(m_nNextOutput), 0, static_cast<size_t>(m_pRows->m_nWidth) * 3);
  }

  // True when a whole decode must make this thumbnail instead.
  bool m_bRefused = false;
  int m_nOrientation = ExifOrientation::kNormal;
  ImageSize m_picture;
  ImageSize m_target;
  bool m_bWanted = false;
  std::unique_ptr<RasterImage> m_pRows;

 private:
  bool Refuse(std::string* error) {
    m_bRefused = true;
    *error = "streamed decode refused";
    return false;
  }

  // Rows that arrive top-down and a height pass by fixed terms (web-sized pictures): each output row
  // is made once its last row is in, from the few width-pass rows kept in a ring, so the width pass's
  // result is never held whole and is read again while still in the cache.
  void PlanHeightPass(int shownHeight) {
    auto pass = std::make_unique<LinePass>(shownHeight, m_target.m_nHeight, 0);
    const int taps = pass->TapCount();
    if (taps == 0) return;
    constexpr int kMostRingRows = 16;
    m_lastRows.resize(static_cast<size_t>(m_target.m_nHeight));
    int ring = 1, lowest = 0, last = 0;
    for (int y = 0; y < m_target.m_nHeight; ++y) {
      const int* sources = pass->TapSources().data() + static_cast<size_t>(y) * static_cast<size_t>(taps);
      const int lo = *std::min_element(sources, sources + taps);
      const int hi = *std::max_element(sources, sources + taps);
      if (lo < lowest || hi < last || hi - lo + 1 > kMostRingRows) return;
      lowest = lo;
      last = hi;
      ring = std::max(ring, hi - lo + 1);
      m_lastRows[static_cast<size_t>(y)] = hi;
    }
    m_nRingRows = ring;
    m_tapRows.resize(static_cast<size_t>(taps));
    m_ring.resize(static_cast<size_t>(ring) * static_cast<size_t>(m_target.m_nWidth) * 3);
    m_pHeight = std::move(pass);
  }

  uint8_t* RingRow(int shownRow) {
    return m_ring.data() + static_cast<size_t>(shownRow % m_nRingRows) * static_cast<size_t>(m_target.m_nWidth) * 3;
  }

  // The output rows whose last row is shownRow.
  void EmitRows(int shownRow) {
    const int taps = m_pHeight->TapCount();
    const size_t stride = static_cast<size_t>(m_target.m_nWidth) * 3;
    for (; m_nNextOutput < m_target.m_nHeight && m_lastRows[static_cast<size_t>(m_nNextOutput)] <= shownRow;
         ++m_nNextOutput) {
      const int* sources =
          m_pHeight->TapSources().data() + static_cast<size_t>(m_nNextOutput) * static_cast<size_t>(taps);
      for (int t = 0; t < taps; ++t) m_tapRows[static_cast<size_t>(t)] = RingRow(sources[t]);
      m_pHeight->ShrinkColumnsRow(m_tapRows.data(), m_nNextOutput, m_pRows->Row(m_nNextOutput), stride);
    }
  }

  // Orientations 1 to 4: a stored row is a shown row, maybe mirrored, at shown row m_nRowY * y + base.
  void ScaleRow(int y, const uint8_t* rgb) {
    const uint8_t* line = rgb;
    if (m_map.m_nColumnX < 0) {
      for (int x = 0; x < m_nStoredWidth; ++x)
        std::memcpy(&m_line[3 * static_cast<size_t>(x)], rgb + 3 * (m_nStoredWidth - 1 - x), 3);
      line = m_line.data();
    }
    // The stored row y is shown row y' where m_nRowY * y' + m_nRowBase == y.
    const int shownRow = m_map.m_nRowY > 0 ? y : m_map.m_nRowBase - y;
    uint8_t* out = m_pHeight ? RingRow(shownRow) : m_pRows->Row(shownRow);
    if (m_bIdentity)
      std::memcpy(out, line, static_cast<size_t>(m_nStoredWidth) * 3);
    else
      m_pass->Run(line, out);
    if (m_pHeight) EmitRows(shownRow);
  }

  // For each shown column (a stored row), the outputs whose area holds it and with what weight.
  void PlanColumns(int shownWidth) {
    m_uses.assign(static_cast<size_t>(shownWidth), {});
    m_remaining.assign(static_cast<size_t>(m_target.m_nWidth), 0);
    m_sums.assign(static_cast<size_t>(m_target.m_nWidth), {});
    if (m_bIdentity) {
      for (int x = 0; x < shownWidth; ++x) m_uses[static_cast<size_t>(x)].push_back({x, 1.0});
    } else {
      const auto& spans = m_pass->Spans();
      const auto& edges = m_pass->Edges();
      for (int j = 0; j < m_target.m_nWidth; ++j) {
        const LinePass::AreaSpan& span = spans[static_cast<size_t>(j)];
        for (int s = span.m_nFirst; s < span.m_nLast; ++s) m_uses[static_cast<size_t>(s)].push_back({j, 1.0});
        for (int t = span.m_nEdgeBegin; t < span.m_nEdgeEnd; ++t)
          m_uses[static_cast<size_t>(edges[static_cast<size_t>(t)].m_nSource)].push_back(
              {j, edges[static_cast<size_t>(t)].m_dWeight});
      }
    }
    for (const auto& uses : m_uses)
      for (const Use& use : uses) ++m_remaining[static_cast<size_t>(use.m_nOutput)];
    // An output with no term at all is a sum of nothing.
    for (int j = 0; j < m_target.m_nWidth; ++j)
      if (m_remaining[static_cast<size_t>(j)] == 0) Finish(j);
  }

  // Orientations 5 to 8: stored row y is shown column x with m_nRowX * x + m_nRowBase == y, and along it
  // shown row y' takes stored column m_nColumnY * y' + m_nColumnBase.
  void GatherColumn(int y, const uint8_t* rgb) {
    const int shownColumn = m_map.m_nRowX > 0 ? y : m_map.m_nRowBase - y;
    const int rows = m_nStoredWidth;
    for (const Use& use : m_uses[static_cast<size_t>(shownColumn)]) {
      std::vector<double>& sum = m_sums[static_cast<size_t>(use.m_nOutput)];
      if (sum.empty()) sum.assign(static_cast<size_t>(rows) * 3, 0.0);
      for (int r = 0; r < rows; ++r) {
        const uint8_t* p = rgb + 3 * (m_map.m_nColumnY > 0 ? r : m_map.m_nColumnBase - r);
        double* s = &sum[3 * static_cast<size_t>(r)];
        s[0] += p[0] * use.m_dWeight;
        s[1] += p[1] * use.m_dWeight;
        s[2] += p[2] * use.m_dWeight;
      }
      if (--m_remaining[static_cast<size_t>(use.m_nOutput)] == 0) Finish(use.m_nOutput);
    }
  }

  void Finish(int j) {
    std::vector<double>& sum = m_sums[static_cast<size_t>(j)];
    const int rows = m_pRows->m_nHeight;
    for (int r = 0; r < rows; ++r) {
      uint8_t* out = m_pRows->Row(r) + 3 * static_cast<size_t>(j);
      for (int c = 0; c < 3; ++c) {
        const double v = sum.empty() ? 0.0 : sum[3 * static_cast<size_t>(r) + c];
        out[c] = m_bIdentity ? static_cast<uint8_t>(v) : LinePass::Finish(v, m_pass->Inverse());
      }
    }
    std::vector<double>().swap(sum);
  }

  struct Use {
    int m_nOutput;
    double m_dWeight;
  };

  const ThumbnailReader::Sizer& m_sizer;
  bool m_bFast;
  std::string m_strIccProfile;
  int m_nStoredWidth = 0;
  int m_nChannels = 0;
  bool m_bSwap = false;
  bool m_bIdentity = false;
  ExifOrientation::Map m_map{};
  std::unique_ptr<LinePass> m_pass;
  // The height pass made as the rows arrive: its plan, each output row's last row, the ring of the
  // width pass's latest rows and the next output row to make.
  std::unique_ptr<LinePass> m_pHeight;
  std::vector<int> m_lastRows;
  std::vector<uint8_t> m_ring;
  std::vector<const uint8_t*> m_tapRows;
  int m_nRingRows = 0;
  int m_nNextOutput = 0;
  std::vector<uint8_t> m_rgb;
  std::vector<uint8_t> m_line;
  std::vector<std::vector<Use>> m_uses;
  std::vector<int> m_remaining;
  std::vector<std::vector<double>> m_sums;
};

// The most a whole read holds at once: the decoded picture (and its turned copy, or the codec's
// buffers, while decoding), then the colour copy of a grey or indexed picture beside it, then the
// picture and its width pass beside each other.
int64_t WholeReadBytes(ImageSize stored, int channels, int64_t codecBytes, bool turned, ImageSize target) {
  const int64_t pixels = int64_t{stored.m_nWidth} * stored.m_nHeight;
  const int64_t decoded = pixels * channels;
  const int64_t decoding = decoded + (turned ? decoded : 0) + codecBytes;
  const int64_t colouring = channels == 3 ? decoded : decoded + pixels * 3;
  const int64_t rows = turned ? stored.m_nWidth : stored.m_nHeight;
  const int64_t widthPass = int64_t{target.m_nWidth} * rows * 3;
  const int64_t scaling = pixels * 3 + widthPass;
  const int64_t heightPass = widthPass + int64_t{target.m_nWidth} * target.m_nHeight * 3;
  return std::max({decoding, colouring, scaling, heightPass});
}

}  // namespace

int ThumbnailReader::FastScale(ImageSize picture, ImageSize thumbnail) {
  for (int scale : {8, 4, 2}) {
    // libjpeg rounds a reduced side up.
    const int64_t width = (int64_t{picture.m_nWidth} + scale - 1) / scale;
    const int64_t height = (int64_t{picture.m_nHeight} + scale - 1) / scale;
    if (width >= 2 * int64_t{thumbnail.m_nWidth} && height >= 2 * int64_t{thumbnail.m_nHeight}) return scale;
  }
  return 1;
}

ThumbnailReader::Result ThumbnailReader::ReadWhole(const std::string& path, ImageFormat format,
                                                   const Sizer& sizer) {
  Result result;
  // A header that does not read is left to the reader, which says what is wrong with it.
  Header header;
  const int64_t needed =
      ReadHeaderOf(path, format, &header).IsOk()
          ? WholeReadBytes(header.m_stored, header.m_nChannels, header.m_nCodecBytes, header.m_bTurned,
                           SizeIsPossible(sizer(header.m_shown)) ? sizer(header.m_shown) : ImageSize{})
          : 0;
  if (needed > m_nMemoryBudget) {
    result.m_error = MakeImageError(
        kImageOverBudget,
        OverBudgetText(header.m_stored.m_nWidth, header.m_stored.m_nHeight, needed, m_nMemoryBudget));
    return result;
  }
  // The newer formats' readers hold their own working memory to the same budget.
  DecodeOptions options = m_options;
  options.m_nMaxImageBytes = std::min(options.m_nMaxImageBytes, m_nMemoryBudget);
  std::unique_ptr<RasterImage> image =
      ReadColourImageFile(path, format, &result.m_error, options, &result.m_strDamage);
  if (!image) return result;
  result.m_picture = {image->m_nWidth, image->m_nHeight};
  const ImageSize target = sizer(result.m_picture);
  if (!SizeIsPossible(target)) return result;
  image->ScaleWidth(target.m_nWidth);
  image->ScaleHeight(target.m_nHeight);
  result.m_pThumbnail = std::move(image);
  return result;
}

ThumbnailReader::Result ThumbnailReader::Read(const std::string& path, ImageFormat format, const Sizer& sizer,
                                              bool fast) {
  if (format != ImageFormat::kJpeg) return ReadWhole(path, format, sizer);
  Result result;
  FILE* file = OpenFileForReading(path);
  if (!file) {
    result.m_error = MakeImageError(kImageCannotOpen, std::strerror(errno));
    return result;
  }
  StreamingSink sink(sizer, fast);
  JpegDecoder decoder;
  decoder.SetMemoryBudget(m_nMemoryBudget);
  std::string why;
  const bool ok = decoder.Decode(file, sink, &why);
  std::fclose(file);
  if (sink.m_bRefused) return ReadWhole(path, format, sizer);
  if (!ok) {
    result.m_error = MakeImageError(decoder.OverBudget() ? kImageOverBudget : kImageUndecodable, why);
    return result;
  }
  result.m_picture = sink.m_picture;
  result.m_strDamage = decoder.DamageText();
  if (!result.m_strDamage.empty() && result.m_strDamage.back() == '\n') result.m_strDamage.pop_back();
  if (sink.m_pRows) {
    sink.FinishRows();
    sink.m_pRows->ScaleHeight(sink.m_target.m_nHeight);
    result.m_pThumbnail = std::move(sink.m_pRows);
  }
  return result;
}

namespace {

// The size and bit count a BMP's header gives; false when it is not one of the two headers the reader
// decodes.
bool ReadBmpSize(FILE* file, ImageSize* size, int* bitCount) {
  uint8_t header[30];
  if (std::fread(header, 1, sizeof header, file) != sizeof header || header[0] != 'B' || header[1] != 'M')
    return false;
  auto u16 = [&](int at) { return static_cast<uint16_t>(header[at] | header[at + 1] << 8); };
  auto u32 = [&](int at) {
    return static_cast<uint32_t>(u16(at) | static_cast<uint32_t>(u16(at + 2)) << 16);
  };
  const uint32_t headerSize = u32(14);
  int64_t width = 0, height = 0;
  if (headerSize == 12) {
    width = static_cast<int16_t>(u16(18));
    height = static_cast<int16_t>(u16(20));
    *bitCount = u16(24);
  } else if (headerSize == 40) {
    width = static_cast<int32_t>(u32(18));
    height = static_cast<int32_t>(u32(22));
    *bitCount = u16(28);
  } else {
    return false;
  }
  height = std::llabs(height);
  if (width < 0 || height > INT32_MAX) return false;
  *size = {static_cast<int>(width), static_cast<int>(height)};
  return true;
}

}  // namespace

ImageError ThumbnailReader::ReadHeaderOf(const std::string& path, ImageFormat format, Header* header) {
  if (format != ImageFormat::kJpeg && format != ImageFormat::kBmp) {
    // The newer formats are decoded whole, through a working picture of 4 bytes a pixel.
    ImageSize shown;
    ImageError error = ReadPictureFileSize(path, &shown);
    if (error.IsOk()) {
      header->m_stored = header->m_shown = {shown.m_nWidth, shown.m_nHeight};
      header->m_nCodecBytes = int64_t{shown.m_nWidth} * shown.m_nHeight * 4;
    }
    return error;
  }
  FILE* file = OpenFileForReading(path);
  if (!file) return MakeImageError(kImageCannotOpen, std::strerror(errno));
  ImageError error;
  if (format == ImageFormat::kBmp) {
    int bitCount = 0;
    if (ReadBmpSize(file, &header->m_stored, &bitCount)) {
      header->m_shown = header->m_stored;
      header->m_nChannels = bitCount >= 16 ? 3 : 1;
    } else {
      error = MakeImageError(kImageUndecodable, "Not a bitmap file");
    }
  } else {
    JpegDecoder decoder;
    JpegHeader jpeg;
    std::string why;
    if (decoder.ReadHeader(file, &jpeg, &why)) {
      header->m_stored = {jpeg.m_nWidth, jpeg.m_nHeight};
      header->m_shown = Shown(jpeg.m_nWidth, jpeg.m_nHeight, jpeg.m_nOrientation);
      header->m_nChannels = jpeg.m_nChannels;
      header->m_nCodecBytes = jpeg.m_nCodecBytes;
      header->m_nOrientation = jpeg.m_nOrientation;
      header->m_bTurned = jpeg.m_nOrientation != ExifOrientation::kNormal;
    } else {
      error = MakeImageError(kImageUndecodable, why);
    }
  }
  std::fclose(file);
  return error;
}

ImageError ThumbnailReader::ReadSize(const std::string& path, ImageFormat format, ImageSize* size) {
  Header header;
  ImageError error = ReadHeaderOf(path, format, &header);
  if (error.IsOk()) *size = header.m_shown;
  return error;
}

int64_t ThumbnailReader::EstimateMemory(const std::string& path, ImageFormat format,
                                        const Sizer& sizer) const {
  constexpr int64_t kNextToNothing = int64_t{1} << 20;
  Header header;
  if (!ReadHeaderOf(path, format, &header).IsOk()) return kNextToNothing;
  const ImageSize target = sizer(header.m_shown);
  const ImageSize wanted = SizeIsPossible(target) ? target : ImageSize{};
  int64_t needed =
      WholeReadBytes(header.m_stored, header.m_nChannels, header.m_nCodecBytes, header.m_bTurned, wanted);
  if (format == ImageFormat::kJpeg) {
    // Streamed: the codec and the width pass's result; a turned picture that the stream cannot
    // enlarge is read whole.
    const bool swaps = ExifOrientation::SwapsAxes(header.m_nOrientation);
    const bool whole = swaps && wanted.m_nWidth > header.m_shown.m_nWidth;
    if (!whole)
      needed = header.m_nCodecBytes + int64_t{header.m_stored.m_nWidth} * 3 * 3 +
               StreamedPassBytes(header.m_shown, wanted) +
               (swaps ? int64_t{header.m_shown.m_nWidth} * 80 + int64_t{header.m_stored.m_nWidth} * 96 : 0);
  }
  // Refused at its header, it takes nothing more.
  return needed > m_nMemoryBudget ? kNextToNothing : needed;
}

}  // namespace fw
