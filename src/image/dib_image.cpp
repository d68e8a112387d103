/*
 * Reads packed bitmaps held in global memory blocks and builds new ones. ReadHeader finds the
 * colour table and ReadLayout adds the checks on depth and rows; what they return as Layout
 * decides whether a block is used. Attach takes a block over only when its whole layout is valid,
 * and ToRasterImage then copies the pixels out, fetching colours through CreateDibPalette.
 * AllocateDib works the other way, from a header to a block whose rows the caller fills. Blocks
 * are locked only while their bytes are being used.
 */
#include "image/dib_image.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace fw {
namespace {

// Values are put together byte by byte, low byte first, so neither the alignment of the pointer
// nor the byte order of the machine matters.
uint16_t Read16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
uint32_t Read32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
         static_cast<uint32_t>(p[3]) << 24;
}
// Keeps the low 16 bits and drops the rest, which Write32 relies on for its first half.
void Write16(uint8_t* p, uint32_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}
void Write32(uint8_t* p, uint32_t v) {
  Write16(p, v);
  Write16(p + 2, v >> 16);
}

// Depths other than 1, 4 and 8 have no table unless the header's own count asks for one.
int EntriesForDepth(int bits) { return bits == 1 ? 2 : bits == 4 ? 16 : bits == 8 ? 256 : 0; }

// Bytes per row, padded to 4: 33 pixels of 1 bit give (33 + 31) / 32 = 2 units, so 8 bytes. The
// 64-bit arguments keep bits * width from overflowing.
int64_t StrideFor(int64_t bits, int64_t width) { return (bits * width + 31) / 32 * 4; }

// Where the parts of a packed DIB lie, checked against the block's size.
struct Layout {
  // Stays false on each early return, when the other fields may be only partly filled; test it
  // before using them.
  bool m_bValid = false;
  int m_nWidth = 0;
  int m_nHeight = 0;
  int m_nBits = 0;
  int m_nCompression = 0;
  int m_nEntries = 0;
  int m_nEntrySize = 0;
  // Both offsets count from the start of the block.
  int64_t m_nTableOffset = 0;
  int64_t m_nBitsOffset = 0;
  int64_t m_nStride = 0;
};

// The header alone: enough to find the colour table.
Layout ReadHeader(const uint8_t* p, std::size_t size) {
  Layout l;
  if (size < 4) return l;
  if (Read32(p) == 40) {
    if (size < 40) return l;
    const int32_t width = static_cast<int32_t>(Read32(p + 4));
    const int32_t height = static_cast<int32_t>(Read32(p + 8));
    l.m_nBits = Read16(p + 14);
    const uint32_t compression = Read32(p + 16);
    const uint32_t used = Read32(p + 32);
    // A negative height marks a top-down bitmap, refused here. The limit on the table count keeps
    // the cast to int below in range.
    if (width <= 0 || height <= 0 || compression > 3 || used > 1u << 16) return l;
    l.m_nWidth = width;
    l.m_nHeight = height;
    l.m_nCompression = static_cast<int>(compression);
    // A count in the header wins over the depth: an 8-bit block with 16 colours has its pixels at
    // 40 + 16 * 4 = 104, not at 1064.
    l.m_nEntries = used ? static_cast<int>(used) : EntriesForDepth(l.m_nBits);
    l.m_nEntrySize = 4;
    l.m_nTableOffset = 40;
  } else {
    if (size < 12) return l;
    l.m_nWidth = Read16(p + 4);
    l.m_nHeight = Read16(p + 6);
    l.m_nBits = Read16(p + 10);
    if (l.m_nWidth == 0 || l.m_nHeight == 0) return l;
    l.m_nEntries = EntriesForDepth(l.m_nBits);
    l.m_nEntrySize = 3;
    l.m_nTableOffset = 12;
  }
  l.m_nBitsOffset = l.m_nTableOffset + int64_t{l.m_nEntries} * l.m_nEntrySize;
  l.m_nStride = StrideFor(l.m_nBits, l.m_nWidth);
  // Only the table has to fit at this point; the rows are left to ReadLayout, so CreateDibPalette
  // can work from the header and table alone.
  l.m_bValid = l.m_nBitsOffset <= static_cast<int64_t>(size);
  return l;
}

// The whole block: a depth we read, no compression, all rows inside it, and an image of fewer than 2^31
// bytes at 3 channels.
Layout ReadLayout(const uint8_t* p, std::size_t size) {
  Layout l = ReadHeader(p, size);
  if (!l.m_bValid) return l;
  const int b = l.m_nBits;
  const bool depthRead = b == 1 || b == 4 || b == 8 || b == 16 || b == 24 || b == 32;
  // Both sides are below 2^31, so their product fits; the rows are checked by division, since a
  // stride of up to 2^33 times such a height would not.
  const int64_t room = static_cast<int64_t>(size) - l.m_nBitsOffset;
  // Rounding down does no harm: for 10 rows of 16 bytes, room for 165 gives 16 and passes, while
  // 159 gives 15 and fails.
  l.m_bValid = depthRead && l.m_nCompression == 0 &&
               int64_t{l.m_nWidth} * l.m_nHeight <= RasterImage::kMaxBytes / 3 &&
               l.m_nStride <= room / l.m_nHeight;
  return l;
}

// The pixel index of (x, row) in a DIB of 1, 4 or 8 bits.
int IndexAt(const uint8_t* row, int x, int bits) {
  switch (bits) {
    case 1:
      // The leftmost pixel is the highest bit: x = 10 is bit 5 of byte 1.
      return (row[x >> 3] >> (7 - (x & 7))) & 1;
    case 4:
      return (x & 1) ? row[x >> 1] & 0x0f : row[x >> 1] >> 4;
    default:
      return row[x];
  }
}

// Locks a block for as long as it lives.
class Locked {
 public:
  // The lock can fail, leaving get() null, so callers test it before reading; the destructor
  // unlocks only what was locked.
  explicit Locked(GlobalHandle h) : m_h(h), m_p(static_cast<uint8_t*>(GlobalLock(h))) {}
  ~Locked() {
    if (m_p) GlobalUnlock(m_h);
  }
  Locked(const Locked&) = delete;
  Locked& operator=(const Locked&) = delete;
  uint8_t* get() const { return m_p; }
  std::size_t size() const { return GlobalSize(m_h); }

 private:
  GlobalHandle m_h;
  uint8_t* m_p;
};

}  // namespace

DibImage::DibImage() = default;

DibImage::~DibImage() { Release(); }

void DibImage::Release() {
  // Clearing the handle and the sizes as well makes a refused Attach leave an empty object, and
  // lets the destructor run after an earlier release.
  if (m_hDib) GlobalFree(m_hDib);
  m_hDib = nullptr;
  m_nWidth = m_nHeight = m_nStride = m_nBitsPerPixel = 0;
}

bool DibImage::Attach(GlobalHandle dib) {
  Release();
  if (!dib) return false;
  Layout l;
  {
    // The inner scope ends the lock before the block may be freed below.
    Locked block(dib);
    if (block.get()) l = ReadLayout(block.get(), block.size());
  }
  if (!l.m_bValid) {
    GlobalFree(dib);
    return false;
  }
  m_hDib = dib;
  m_nWidth = l.m_nWidth;
  m_nHeight = l.m_nHeight;
  m_nBitsPerPixel = l.m_nBits;
  m_nStride = static_cast<int>(l.m_nStride);
  return true;
}

std::unique_ptr<RasterImage> DibImage::ToRasterImage(std::vector<uint8_t>* palette, bool flip) {
  if (!m_hDib) return nullptr;
  const bool colour = m_nBitsPerPixel >= 16;
  const int channels = colour ? 3 : 1;
  auto image = std::make_unique<RasterImage>();
  if (!image->Allocate(m_nWidth, m_nHeight, channels, colour ? 24 : m_nBitsPerPixel)) return nullptr;
  {
    Locked block(m_hDib);
    if (!block.get()) return nullptr;
    // Attach does not keep the offset of the rows, so the layout is read, and checked against the
    // block, once more.
    const Layout l = ReadLayout(block.get(), block.size());
    if (!l.m_bValid) return nullptr;
    for (int y = 0; y < m_nHeight; ++y) {
      // With flip and 3 rows, image row 0 comes from stored row 2. The row number is widened first
      // so that the product with the stride is taken in 64 bits.
      const uint8_t* src = block.get() + l.m_nBitsOffset + int64_t{flip ? m_nHeight - 1 - y : y} * m_nStride;
      uint8_t* dst = image->Row(y);
      for (int x = 0; x < m_nWidth; ++x) {
        switch (m_nBitsPerPixel) {
          case 24:
            // Stored as B, G, R, delivered as R, G, B; the 32-bit case does the same and drops its
            // fourth byte.
            dst[3 * x] = src[3 * x + 2];
            dst[3 * x + 1] = src[3 * x + 1];
            dst[3 * x + 2] = src[3 * x];
            break;
          case 32:
            dst[3 * x] = src[4 * x + 2];
            dst[3 * x + 1] = src[4 * x + 1];
            dst[3 * x + 2] = src[4 * x];
            break;
          case 16: {
            // 5 bits each of red, green, blue; the top bit is unused. Widened so that 31 gives 255.
            const int v = Read16(src + 2 * x);
            // Shifts bind tighter than &, so each field is moved down and then masked: 0x7C00
            // gives 31, 0, 0. A middle level of 16 widens to 128 | 4 = 132.
            const int r = v >> 10 & 31, g = v >> 5 & 31, b = v & 31;
            dst[3 * x] = static_cast<uint8_t>(r << 3 | r >> 2);
            dst[3 * x + 1] = static_cast<uint8_t>(g << 3 | g >> 2);
            dst[3 * x + 2] = static_cast<uint8_t>(b << 3 | b >> 2);
            break;
          }
          default:
            dst[x] = static_cast<uint8_t>(IndexAt(src, x, m_nBitsPerPixel));
            break;
        }
      }
    }
  }
  // Holds as many triplets as the table has entries, which a count in the header can make fewer
  // than the depth allows, and ends up empty if the table cannot be read. For colour depths the
  // caller's vector is not touched.
  if (!colour && palette) {
    palette->clear();
    if (auto logical = CreateDibPalette(m_hDib)) {
      for (const PaletteEntry& e : logical->m_entries) {
        palette->insert(palette->end(), {e.peRed, e.peGreen, e.peBlue});
      }
    }
  }
  return image;
}

std::unique_ptr<DibImage::LogicalPalette> DibImage::CreateDibPalette(GlobalHandle dib) {
  Locked block(dib);
  if (!block.get()) return nullptr;
  const Layout l = ReadHeader(block.get(), block.size());
  if (!l.m_bValid || l.m_nEntries == 0) return nullptr;
  auto palette = std::make_unique<LogicalPalette>();
  palette->m_entries.resize(l.m_nEntries);
  for (int i = 0; i < l.m_nEntries; ++i) {
    // Entries of 3 and of 4 bytes both begin with B, G, R, so only the step between them differs.
    const uint8_t* e = block.get() + l.m_nTableOffset + i * l.m_nEntrySize;
    palette->m_entries[i] = {e[2], e[1], e[0], 0};
  }
  return palette;
}

GlobalHandle DibImage::AllocateDib(const BitmapInfoHeader& header) {
  // The same limit of 65536 entries that ReadHeader accepts.
  const int entries = header.biClrUsed ? static_cast<int>(std::min<uint32_t>(header.biClrUsed, 1u << 16))
                                       : EntriesForDepth(header.biBitCount);
  const std::size_t headerBytes = 40 + static_cast<std::size_t>(entries) * 4;
  GlobalHandle dib = GlobalAlloc(headerBytes);
  uint8_t* p = static_cast<uint8_t*>(GlobalLock(dib));
  if (!p) {
    GlobalFree(dib);
    return nullptr;
  }
  int64_t imageSize = header.biSizeImage;
  // For example, 100 x 50 pixels at 24 bits have rows of 300 bytes, 15000 in all. A negative
  // height gives a negative size, refused below.
  if (imageSize == 0) imageSize = StrideFor(header.biBitCount, header.biWidth) * header.biHeight;
  // The caller's biSize is not used: the layout written here is the 40-byte one, and ReadHeader
  // recognises it by this value.
  Write32(p, 40);
  Write32(p + 4, static_cast<uint32_t>(header.biWidth));
  Write32(p + 8, static_cast<uint32_t>(header.biHeight));
  Write16(p + 12, header.biPlanes);
  Write16(p + 14, header.biBitCount);
  Write32(p + 16, header.biCompression);
  Write32(p + 20, static_cast<uint32_t>(imageSize));
  Write32(p + 24, static_cast<uint32_t>(header.biXPelsPerMeter));
  Write32(p + 28, static_cast<uint32_t>(header.biYPelsPerMeter));
  Write32(p + 32, header.biClrUsed);
  Write32(p + 36, header.biClrImportant);
  // Unlocked before the block grows, since resizing may move it; p must not be used from here on.
  GlobalUnlock(dib);
  if (imageSize < 0 || imageSize > std::numeric_limits<int32_t>::max() ||
      !GlobalReAlloc(dib, headerBytes + static_cast<std::size_t>(imageSize))) {
    GlobalFree(dib);
    return nullptr;
  }
  // The caller now owns the block, and can pass it on to Attach or free it.
  return dib;
}

}  // namespace fw
