// libFuzzer entry point for the captions read from a photo's metadata (Exiv2's EXIF, XMP and IPTC
// parsers behind them): any bytes give a caption or none, never a crash, and a caption is bounded
// and holds no markup character; the date taken that sorting reads is a time or nothing.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "image/metadata_caption.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  for (fw::CaptionSource source :
       {fw::CaptionSource::kDescription, fw::CaptionSource::kTitle, fw::CaptionSource::kDate}) {
    const std::string caption = fw::ReadMetadataCaption(data, size, source);
    if (caption.size() > 1000 || caption.find_first_of("<>") != std::string::npos) std::abort();
  }
  (void)fw::ReadDateTaken(data, size);
  return 0;
}
