// Reads arbitrary bytes as the text chunks of a freedesktop thumbnail cache entry (any program may
// have written it): must refuse or read within the bytes, never crash, and no text is longer than
// the bound.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <string>

#include "image/png_text.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::map<std::string, std::string> texts;
  if (!fw::ReadPngTextChunks(data, size, &texts)) {
    if (!texts.empty()) std::abort();
    return 0;
  }
  for (const auto& [key, text] : texts) {
    if (key.size() > size || text.size() > fw::kMaxPngText) std::abort();
  }
  return 0;
}
