// Reads arbitrary bytes as a gallery's build record (it travels with downloaded galleries): must refuse
// cleanly or read, never crash or over-allocate, and what it reads must store and read back the same.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "pipeline/build_manifest.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > fw::kMaxManifestBytes) return 0;  // the reader never reads more
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  fw::ManifestEntries entries;
  std::string why;
  if (!fw::ParseManifest(bytes, &entries, &why)) {
    if (why.empty()) std::abort();
    return 0;
  }
  const std::string stored = fw::SerializeManifest(entries);
  fw::ManifestEntries again;
  if (!fw::ParseManifest(stored, &again, &why) || again != entries) std::abort();
  if (fw::SerializeManifest(again) != stored) std::abort();
  return 0;
}
