// libFuzzer entry point for the PNG reader.
#include "image/png_reader.h"
#include "picture_reader_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return fw::fuzz::FuzzPictureReader(data, size, fw::ReadPngSize, fw::DecodePng);
}
