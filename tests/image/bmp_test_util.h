#pragma once

// Builds bitmap files byte by byte for the codec tests, so that every fixture shows its layout.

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
    for (int i = 0; i < 5; ++i) Le(&f, 0, 4);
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

}  // namespace fw::test
