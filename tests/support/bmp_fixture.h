#pragma once

// The tests' one builder of bitmap files, byte by byte, so that every fixture shows its layout.

#include <cstdint>
#include <vector>

namespace fw::test {

struct BmpParts {
  int headerSize = 40;  // 12, 40, or anything else to test refusal
  int width = 0;
  int height = 0;
  int bits = 8;
  int compression = 0;
  std::vector<uint8_t> table;   // colour table bytes (or bit-field masks), as they go in the file
  std::vector<uint8_t> pixels;  // pixel data, rows bottom-up, already padded
  int64_t dataOffset = -1;      // -1: straight after the table
  uint32_t coloursUsed = 0;     // biClrUsed; 0 states nothing
};

inline void Le(std::vector<uint8_t>* out, uint32_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) out->push_back(static_cast<uint8_t>(v >> (8 * i)));
}

inline std::vector<uint8_t> MakeBmp(const BmpParts& p) {
  std::vector<uint8_t> f = {'B', 'M'};
  const int header = p.headerSize == 12 ? 12 : 40;
  const size_t offset = p.dataOffset >= 0 ? static_cast<size_t>(p.dataOffset)
                                          : 14 + static_cast<size_t>(header) + p.table.size();
  Le(&f, 0, 4);  // file size, not read
  Le(&f, 0, 4);
  Le(&f, static_cast<uint32_t>(offset), 4);
  Le(&f, static_cast<uint32_t>(p.headerSize), 4);
  if (header == 12) {
    Le(&f, static_cast<uint32_t>(p.width), 2);
    Le(&f, static_cast<uint32_t>(p.height), 2);
    Le(&f, 1, 2);
    Le(&f, static_cast<uint32_t>(p.bits), 2);
  } else {
    Le(&f, static_cast<uint32_t>(p.width), 4);
    Le(&f, static_cast<uint32_t>(p.height), 4);
    Le(&f, 1, 2);
    Le(&f, static_cast<uint32_t>(p.bits), 2);
    Le(&f, static_cast<uint32_t>(p.compression), 4);
    for (int i = 0; i < 3; ++i) Le(&f, 0, 4);  // image size, resolution
    Le(&f, p.coloursUsed, 4);
    Le(&f, 0, 4);
  }
  f.insert(f.end(), p.table.begin(), p.table.end());
  if (f.size() < offset) f.resize(offset, 0);
  f.insert(f.end(), p.pixels.begin(), p.pixels.end());
  return f;
}

// A colour table of `entries` 4-byte (or 3-byte) entries, entry i being (B, G, R) = (i, i + 1, i + 2).
inline std::vector<uint8_t> CountingTable(int entries, int entrySize = 4) {
  std::vector<uint8_t> t;
  for (int i = 0; i < entries; ++i) {
    t.push_back(static_cast<uint8_t>(i));
    t.push_back(static_cast<uint8_t>(i + 1));
    t.push_back(static_cast<uint8_t>(i + 2));
    if (entrySize == 4) t.push_back(0);
  }
  return t;
}

// A 24-bit bottom-up bitmap of the given size: the R, G, B pixels are rows top-down without padding,
// or every byte 0x40 when none are given.
inline std::vector<uint8_t> Bmp24Bytes(int width, int height, const uint8_t* rgb = nullptr) {
  const size_t rowBytes = (static_cast<size_t>(width) * 3 + 3) / 4 * 4;
  BmpParts parts;
  parts.width = width;
  parts.height = height;
  parts.bits = 24;
  parts.pixels.assign(rowBytes * static_cast<size_t>(height), rgb ? 0 : 0x40);
  for (int y = 0; rgb && y < height; ++y) {
    const uint8_t* in = rgb + static_cast<size_t>(height - 1 - y) * static_cast<size_t>(width) * 3;
    uint8_t* out = parts.pixels.data() + static_cast<size_t>(y) * rowBytes;
    for (int x = 0; x < width; ++x, in += 3, out += 3) {
      out[0] = in[2];
      out[1] = in[1];
      out[2] = in[0];
    }
  }
  return MakeBmp(parts);
}

}  // namespace fw::test
