// libFuzzer entry point for the BMP reader: any bytes must decode or fail cleanly, and a decoded indexed
// image must expand through its palette.
#include <cstddef>
#include <cstdint>

#include "image/bmp_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fw::BmpReader reader;
  auto image = reader.ReadMemory(data, size);
  if (image && image->m_nChannels == 1)
    fw::RasterImage::FromIndexed(*image, reader.Palette(), reader.PaletteEntries());
  return 0;
}
