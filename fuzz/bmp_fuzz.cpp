// libFuzzer entry point for the BMP reader: any bytes must decode or fail cleanly, and a decoded indexed
// image must expand through its palette.
//
// A few dozen bytes of RLE can claim hundreds of megapixels, and every such input costs a whole decode, so
// the fuzzer would spend its time filling big buffers. Inputs whose header claims more than kMaxPixels are
// skipped here, in the target only; the reader's own size limits are covered by the unit tests.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "image/bmp_reader.h"

namespace {

constexpr int64_t kMaxPixels = int64_t{1} << 20;

uint32_t U32(const uint8_t* p) { return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24; }
uint16_t U16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }

// The width and height the header claims, as the reader takes them (12- or 40-byte header after the
// 14-byte file header).
bool ClaimsTooManyPixels(const uint8_t* data, size_t size) {
  if (size < 26) return false;
  int64_t width = 0, height = 0;
  const uint32_t headerSize = U32(data + 14);
  if (headerSize == 12) {
    width = static_cast<int16_t>(U16(data + 18));
    height = static_cast<int16_t>(U16(data + 20));
  } else {
    width = static_cast<int32_t>(U32(data + 18));
    height = static_cast<int32_t>(U32(data + 22));
  }
  return std::llabs(width) * std::llabs(height) > kMaxPixels;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (ClaimsTooManyPixels(data, size)) return 0;
  fw::BmpReader reader;
  auto image = reader.ReadMemory(data, size);
  if (image && image->m_nChannels == 1)
    fw::RasterImage::FromIndexed(*image, reader.Palette(), reader.PaletteEntries());
  return 0;
}
