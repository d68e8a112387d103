// libFuzzer entry point for packed DIBs as a scanner hands them over: any block must be refused or read,
// and the Acquire command's conversions of a read one must work.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "image/dib_image.h"
#include "twain/acquired_image.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  auto block = [&] {
    fw::GlobalHandle h = fw::GlobalAlloc(size);
    if (size) std::memcpy(fw::GlobalLock(h), data, size);
    fw::GlobalUnlock(h);
    return h;
  };
  fw::GlobalHandle h = block();
  fw::DibImage::CreateDibPalette(h);
  fw::GlobalFree(h);
  fw::DibImage dib;
  fw::AcquiredRasterImage(dib, block());
  std::vector<uint8_t> palette;
  dib.ToRasterImage(&palette, false);
  return 0;
}
