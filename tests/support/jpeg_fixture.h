#pragma once

// JPEG files built byte by byte for the tests of what a hostile header can ask of the decoder: the
// header says a size, the scans carry no data at all, so the file stays tiny whatever it claims.

#include <cstdint>
#include <vector>

namespace fw::test {

// A progressive JPEG of width x height with 1 or 3 components (all sampled 1 x 1, so each component
// has a coefficient for every pixel), whose `scans` scans are all the same first DC scan without data.
// libjpeg only warns about the missing data and the repeated scans.
inline std::vector<uint8_t> ProgressiveJpegBomb(int width, int height, int components, int scans) {
  std::vector<uint8_t> f = {0xFF, 0xD8};
  auto segment = [&](uint8_t marker, const std::vector<uint8_t>& body) {
    f.push_back(0xFF);
    f.push_back(marker);
    const size_t length = body.size() + 2;
    f.push_back(static_cast<uint8_t>(length >> 8));
    f.push_back(static_cast<uint8_t>(length));
    f.insert(f.end(), body.begin(), body.end());
  };
  std::vector<uint8_t> dqt = {0x00};  // 8-bit table 0, every step 1
  dqt.resize(65, 1);
  segment(0xDB, dqt);
  std::vector<uint8_t> sof = {8,
                              static_cast<uint8_t>(height >> 8),
                              static_cast<uint8_t>(height),
                              static_cast<uint8_t>(width >> 8),
                              static_cast<uint8_t>(width),
                              static_cast<uint8_t>(components)};
  for (int c = 1; c <= components; ++c) sof.insert(sof.end(), {static_cast<uint8_t>(c), 0x11, 0});
  segment(0xC2, sof);
  // DC table 0: one code of one bit, for the difference category 0.
  std::vector<uint8_t> dht = {0x00, 1};
  dht.resize(17, 0);
  dht.push_back(0);
  segment(0xC4, dht);
  std::vector<uint8_t> sos = {static_cast<uint8_t>(components)};
  for (int c = 1; c <= components; ++c) sos.insert(sos.end(), {static_cast<uint8_t>(c), 0x00});
  sos.insert(sos.end(), {0, 0, 0});  // Ss, Se, Ah/Al: the first DC scan
  for (int i = 0; i < scans; ++i) segment(0xDA, sos);
  f.insert(f.end(), {0xFF, 0xD9});
  return f;
}

}  // namespace fw::test
