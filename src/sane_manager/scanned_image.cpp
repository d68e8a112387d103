/*
 * Packs a scanned page into one global memory block holding a DIB: 40-byte header, colour table,
 * then the rows in reverse order. Sizes are worked out in 64 bits and checked before anything is
 * allocated, so an empty, short or oversized page gives null. The block is filled while locked and
 * returned unlocked, and the caller frees it.
 */
#include "sane_manager/scanned_image.h"

#include <cstring>

#include "image/dib_image.h"

namespace fw {

GlobalHandle ScannedImage::ToDib() const {
  const bool colour = m_nChannels == 3;
  const int bits = colour ? 24 : m_nDepth;
  if (m_nWidth <= 0 || m_nHeight <= 0 || (bits != 24 && bits != 8 && bits != 1)) return nullptr;
  const int64_t rowBytes = (int64_t{bits} * m_nWidth + 7) / 8;
  if (m_nBytesPerLine < rowBytes ||
      static_cast<int64_t>(m_data.size()) < int64_t{m_nBytesPerLine} * m_nHeight) {
    return nullptr;
  }
  const int entries = bits == 8 ? 256 : bits == 1 ? 2 : 0;
  // Rounds a row up to whole 32-bit words: 10 pixels of line art need 2 bytes but take (10 + 31) /
  // 32 * 4 = 4.
  const int64_t stride = (int64_t{bits} * m_nWidth + 31) / 32 * 4;
  const int64_t offset = 40 + int64_t{entries} * 4;
  const int64_t total = offset + stride * m_nHeight;
  if (total > (int64_t{1} << 31)) return nullptr;
  DibImage::BitmapInfoHeader header;
  header.biWidth = m_nWidth;
  header.biHeight = m_nHeight;
  header.biBitCount = static_cast<uint16_t>(bits);
  header.biSizeImage = static_cast<uint32_t>(stride * m_nHeight);
  // Dots per inch become dots per metre: 300 * 10000 / 254 = 11811.
  header.biXPelsPerMeter = header.biYPelsPerMeter = static_cast<int32_t>(m_nDpi * 10000 / 254);
  GlobalHandle dib = DibImage::AllocateDib(header);
  uint8_t* p = static_cast<uint8_t*>(GlobalLock(dib));
  if (!p) {
    GlobalFree(dib);
    return nullptr;
  }
  uint8_t* table = p + 40;
  if (bits == 8) {
    for (int i = 0; i < 256; ++i) std::memset(table + 4 * i, i, 3);
  } else if (bits == 1) {
    std::memset(table, 255, 3);  // 0 is white, 1 black
  }
  for (int y = 0; y < m_nHeight; ++y) {
    const uint8_t* src = m_data.data() + static_cast<std::size_t>(y) * m_nBytesPerLine;
    uint8_t* dst = p + offset + (m_nHeight - 1 - y) * stride;
    if (colour) {
      for (int x = 0; x < m_nWidth; ++x) {
        // A DIB stores B, G, R, so red and blue change places.
        dst[3 * x] = src[3 * x + 2];
        dst[3 * x + 1] = src[3 * x + 1];
        dst[3 * x + 2] = src[3 * x];
      }
    } else {
      std::memcpy(dst, src, static_cast<std::size_t>(rowBytes));
      // Clears the bits after the last pixel: at width 10, 0xff00 >> 2 has 0xc0 as its low byte,
      // which keeps two pixels.
      if (bits == 1 && m_nWidth % 8) dst[rowBytes - 1] &= static_cast<uint8_t>(0xff00 >> (m_nWidth % 8));
    }
  }
  GlobalUnlock(dib);
  return dib;
}

}  // namespace fw
