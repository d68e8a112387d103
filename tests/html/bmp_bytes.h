#pragma once

#include <cstdint>
#include <string>

namespace fw::test {

// A 24-bit bottom-up BMP of the given size, for tests that need a real picture to measure.
inline std::string BmpBytes(int width, int height) {
  const int rowBytes = (width * 3 + 3) / 4 * 4;
  const uint32_t imageBytes = static_cast<uint32_t>(rowBytes * height);
  std::string bytes;
  auto put16 = [&](uint32_t v) {
    bytes += static_cast<char>(v & 0xFF);
    bytes += static_cast<char>((v >> 8) & 0xFF);
  };
  auto put32 = [&](uint32_t v) {
    put16(v & 0xFFFF);
    put16(v >> 16);
  };
  bytes += "BM";
  put32(54 + imageBytes);
  put32(0);
  put32(54);
  put32(40);
  put32(static_cast<uint32_t>(width));
  put32(static_cast<uint32_t>(height));
  put16(1);
  put16(24);
  put32(0);
  put32(imageBytes);
  put32(2835);
  put32(2835);
  put32(0);
  put32(0);
  bytes.append(imageBytes, '\x40');
  return bytes;
}

}  // namespace fw::test
