// libFuzzer entry point for the HEIF (HEIC, AVIF) reader.
#include "image/heif_reader.h"
#include "picture_reader_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return fw::fuzz::FuzzPictureReader(data, size, fw::ReadHeifSize, fw::DecodeHeif);
}
