/*
 * Keeps a pixel buffer and the fields that describe it in step. Allocate and Adopt empty the image
 * first and set the fields only once a buffer is in place, so a failure leaves it empty; Row and
 * SetBytes check their arguments against those fields. FromIndexed builds its result through
 * Allocate, and scaling is handed to the passes in resample.h.
 */
#include "image/raster_image.h"

#include <cstring>
#include <new>

#include "image/resample.h"

namespace fw {

namespace {

// Byte count of an image, or -1 when it is negative or does not fit the 2^31 limit.
int64_t ImageBytes(int width, int height, int channels) {
  if (width < 0 || height < 0 || channels < 0) return -1;
  int64_t bytes = int64_t{width} * height;
  // Dividing the limit keeps the product below from overflowing: 50000 x 20000 is 10^9 pixels,
  // above 2147483647 / 3 = 715827882, so it is refused at 3 channels but passes at 1.
  if (channels != 0 && bytes > RasterImage::kMaxBytes / channels) return -1;
  bytes *= channels;
  return bytes > RasterImage::kMaxBytes ? -1 : bytes;
}

}  // namespace

RasterImage::RasterImage() = default;
RasterImage::~RasterImage() = default;

// The filter radius and the colour profile are left alone, so they outlast a new Allocate or
// Adopt.
void RasterImage::Clear() {
  m_pBits.reset();
  m_nSize = m_nHeight = m_nWidth = m_nBitsPerPixel = m_nChannels = 0;
}

uint8_t* RasterImage::Allocate(int width, int height, int channels, int bitsPerPixel) {
  Clear();
  int64_t bytes = ImageBytes(width, height, channels);
  if (bytes < 0) return nullptr;
  // A width or height of 0 asks for 0 bytes, which still gives a non-null pointer and counts as
  // success.
  m_pBits.reset(new (std::nothrow) uint8_t[bytes]);
  if (!m_pBits) return nullptr;
  m_nSize = static_cast<int>(bytes);
  m_nHeight = height;
  m_nWidth = width;
  m_nBitsPerPixel = bitsPerPixel;
  m_nChannels = channels;
  return m_pBits.get();
}

void RasterImage::Adopt(std::unique_ptr<uint8_t[]> buffer, int width, int height, int channels,
                        int bitsPerPixel) {
  Clear();
  int64_t bytes = ImageBytes(width, height, channels);
  if (bytes < 0 || !buffer) return;
  m_pBits = std::move(buffer);
  m_nSize = static_cast<int>(bytes);
  m_nHeight = height;
  m_nWidth = width;
  m_nBitsPerPixel = bitsPerPixel;
  m_nChannels = channels;
}

void RasterImage::Adopt(uint8_t* buffer, int width, int height, int channels, int bitsPerPixel) {
  // The buffer must come from new[], as it is freed with delete[], even when the size is refused.
  Adopt(std::unique_ptr<uint8_t[]>(buffer), width, height, channels, bitsPerPixel);
}

uint8_t* RasterImage::Row(int y) {
  return const_cast<uint8_t*>(static_cast<const RasterImage*>(this)->Row(y));
}

const uint8_t* RasterImage::Row(int y) const {
  if (!m_pBits || y < 0 || y >= m_nHeight) return nullptr;
  return m_pBits.get() + static_cast<size_t>(y) * m_nWidth * m_nChannels;
}

void RasterImage::SetBytes(const uint8_t* src, int offset, int length) {
  if (!m_pBits || !src || offset < 0 || length < 0) return;
  // Added in 64 bits, since two large ints could overflow.
  if (int64_t{offset} + length > m_nSize) return;
  std::memcpy(m_pBits.get() + offset, src, static_cast<size_t>(length));
}

std::unique_ptr<RasterImage> RasterImage::FromIndexed(const RasterImage& indexed, const uint8_t* palette,
                                                      int paletteEntries) {
  auto image = std::make_unique<RasterImage>();
  image->m_nFilterRadius = indexed.m_nFilterRadius;
  uint8_t* out = image->Allocate(indexed.m_nWidth, indexed.m_nHeight, 3, 24);
  if (!out) return nullptr;
  // An indexed image has one byte per pixel, so its size is the pixel count; a malformed one that is
  // larger than width x height is cut to the output.
  int64_t pixels = int64_t{indexed.m_nWidth} * indexed.m_nHeight;
  if (indexed.m_nSize < pixels) pixels = indexed.m_pBits ? indexed.m_nSize : 0;
  const uint8_t* in = indexed.m_pBits.get();
  for (int64_t i = 0; i < pixels; ++i, out += 3) {
    int v = in[i];
    if (palette && v < paletteEntries) {
      out[0] = palette[3 * v];
      out[1] = palette[3 * v + 1];
      out[2] = palette[3 * v + 2];
    } else {
      out[0] = out[1] = out[2] = 0;
    }
  }
  // Blackens the pixels the input had no bytes for: a 4 x 2 image with m_nSize 6 leaves (8 - 6) *
  // 3 = 6 bytes.
  std::memset(out, 0, static_cast<size_t>((int64_t{indexed.m_nWidth} * indexed.m_nHeight - pixels) * 3));
  return image;
}

// A pass that takes effect replaces m_pBits, so pointers got earlier from Row or Allocate no
// longer hold.
void RasterImage::ScaleWidth(int n) { ResampleWidth(*this, n); }

void RasterImage::ScaleHeight(int n) { ResampleHeight(*this, n); }

}  // namespace fw
