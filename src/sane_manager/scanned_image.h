#pragma once

#include <cstdint>
#include <vector>

#include "base/global_memory.h"

namespace fw {

// One scanned page as SANE delivered it, brought to one of the three forms a native transfer carries:
// 8-bit R, G, B; 8-bit grey; or 1-bit line art (a set bit is black, as SANE sends it). Rows top-down,
// m_nBytesPerLine each.
struct ScannedImage {
  int m_nWidth = 0;
  int m_nHeight = 0;
  int m_nChannels = 1;  // 3 for colour
  int m_nDepth = 8;     // 8, or 1 for line art (grey only)
  int m_nBytesPerLine = 0;
  int m_nDpi = 0;  // 0 when unknown
  std::vector<uint8_t> m_data;

  // The packed DIB of a native transfer: 24-bit colour, 8-bit grey with a 256-entry grey table, or 1-bit
  // with the table white, black. Rows bottom-up and padded to 4 bytes. Null when the image is empty, its
  // data is short, or the memory cannot be had.
  GlobalHandle ToDib() const;
};

}  // namespace fw
