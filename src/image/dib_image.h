#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "base/global_memory.h"
#include "image/raster_image.h"

namespace fw {

// A packed device-independent bitmap as a scanner hands it over: a 40-byte BITMAPINFOHEADER (or, for any
// other header size, a 12-byte BITMAPCOREHEADER), the colour table (4-byte B, G, R, 0 entries after the
// first, 3-byte B, G, R after the second), then the pixel rows bottom row first, each padded to 4 bytes.
//
// Uncompressed DIBs of 1, 4, 8, 16 (5-5-5), 24 and 32 bits are read; top-down (negative height) and
// compressed DIBs are refused by Attach. An indexed DIB's colours come from RasterImage::FromIndexed over
// ToRasterImage's indices and palette.
//
// User-interface thread only, like the acquisition it serves.
class DibImage {
 public:
  struct BitmapInfoHeader {
    uint32_t biSize = 40;
    int32_t biWidth = 0;
    int32_t biHeight = 0;
    uint16_t biPlanes = 1;
    uint16_t biBitCount = 0;
    uint32_t biCompression = 0;
    uint32_t biSizeImage = 0;
    int32_t biXPelsPerMeter = 0;
    int32_t biYPelsPerMeter = 0;
    uint32_t biClrUsed = 0;
    uint32_t biClrImportant = 0;
  };

  struct PaletteEntry {
    uint8_t peRed, peGreen, peBlue, peFlags;
  };
  struct LogicalPalette {
    uint16_t m_nVersion = 0x300;
    std::vector<PaletteEntry> m_entries;
  };

  DibImage();
  virtual ~DibImage();
  DibImage(const DibImage&) = delete;
  DibImage& operator=(const DibImage&) = delete;

  // Frees the held block and takes ownership of the new one. False, holding nothing, for no handle or for a
  // block whose header, colour table or rows do not fit it or that this class cannot read (it is freed).
  bool Attach(GlobalHandle dib);
  // A new image of the held block, rows top-down when `flip` is set (a DIB is stored bottom-up). 24, 16 and
  // 32 bits give 3 channels of R, G, B and 24 bits per pixel; 1, 4 and 8 bits give one index byte per pixel
  // and, when `palette` is given, the colour table as R, G, B triplets. Null when nothing is held.
  std::unique_ptr<RasterImage> ToRasterImage(std::vector<uint8_t>* palette, bool flip);

  // The block's colour table as a palette; null for a block without one.
  static std::unique_ptr<LogicalPalette> CreateDibPalette(GlobalHandle dib);
  // A new block with `header` (its image size filled in when 0), the colour table left zero and the rows
  // left for the caller; null when the memory cannot be had.
  static GlobalHandle AllocateDib(const BitmapInfoHeader& header);

  GlobalHandle m_hDib = nullptr;
  int m_nWidth = 0;
  int m_nHeight = 0;
  int m_nStride = 0;
  int m_nBitsPerPixel = 0;

 private:
  void Release();
};

}  // namespace fw
