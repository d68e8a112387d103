// The body the newer format readers' fuzz targets share: any bytes must decode or fail cleanly with a
// reason (a colour raster, or a reason in words), and the header-only size read must not crash.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "image/picture_codec.h"

namespace fw::fuzz {

template <typename ReadSize, typename Decode>
int FuzzPictureReader(const uint8_t* data, size_t size, ReadSize readSize, Decode decode) {
  DecodeOptions options;
  // Keeps each run within libFuzzer's memory limit; the budget check itself is what is being exercised.
  options.m_nMaxImageBytes = int64_t{64} << 20;
  options.m_crBackground = 0x336699;
  std::string why;
  ImageSize shown;
  readSize(data, size, &shown, &why);
  auto image = decode(data, size, options, &why);
  if (!image && why.empty()) std::abort();
  if (image && image->m_nChannels != 3) std::abort();
  return 0;
}

}  // namespace fw::fuzz
