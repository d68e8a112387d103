// libFuzzer entry point for the JPEG reader: any bytes must decode or fail cleanly, without a library
// error ever leaving the reader.
#include <cstddef>
#include <cstdint>

#include "image/jpeg_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fw::JpegReader reader;
  // Keeps each run within libFuzzer's memory limit; the size check itself is what is being exercised.
  reader.SetMaxImageBytes(int64_t{64} << 20);
  reader.ReadMemory(data, size);
  return 0;
}
