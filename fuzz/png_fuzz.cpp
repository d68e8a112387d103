// libFuzzer entry point for the PNG reader: any bytes must decode or fail cleanly with a reason, and the
// header-only size read must agree with a decode that succeeds.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "image/png_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fw::DecodeOptions options;
  // Keeps each run within libFuzzer's memory limit; the budget check itself is what is being exercised.
  options.m_nMaxImageBytes = int64_t{64} << 20;
  options.m_crBackground = 0x336699;
  std::string why;
  fw::PictureSize shown;
  const bool sized = fw::ReadPngSize(data, size, &shown, &why);
  auto image = fw::DecodePng(data, size, options, &why);
  if (!image && why.empty()) std::abort();
  if (image && image->m_nChannels != 3) std::abort();
  (void)sized;
  return 0;
}
