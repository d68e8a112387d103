// Reads arbitrary bytes as a gallery's build record (it travels with downloaded galleries): must refuse
// cleanly or read, never crash or over-allocate, keep within its bounds, and what it reads must store
// and read back the same. The bytes are read once as they are and once with the check line a build
// would end them with, so that the notes' lines are reached too (a fuzzer rarely guesses a hash).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "pipeline/build_manifest.h"

namespace {

void Check(const std::string& bytes) {
  fw::Manifest manifest;
  std::string why;
  if (!fw::ParseManifest(bytes, &manifest, &why)) {
    if (why.empty() || !manifest.m_files.empty() || !manifest.m_images.empty() || !manifest.m_photos.empty())
      std::abort();
    return;
  }
  if (manifest.m_files.size() > fw::kMaxManifestEntries || manifest.m_photos.size() > fw::kMaxManifestEntries)
    std::abort();
  for (const auto& [name, note] : manifest.m_images) {
    if (!manifest.m_files.count(name) || note.m_nWidth <= 0 || note.m_nHeight <= 0) std::abort();
  }
  for (const auto& [name, note] : manifest.m_photos) {
    if (name.empty() || name[0] == '/' || note.m_nWidth <= 0 || note.m_nHeight <= 0) std::abort();
  }
  fw::ManifestEntries files;
  if (!fw::ParseManifest(bytes, &files, &why) || files != manifest.m_files) std::abort();
  const std::string stored = fw::SerializeManifest(manifest);
  fw::Manifest again;
  if (!fw::ParseManifest(stored, &again, &why) || again != manifest) std::abort();
  if (fw::SerializeManifest(again) != stored) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > fw::kMaxManifestBytes) return 0;  // the reader never reads more
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  Check(bytes);
  if (!bytes.empty() && bytes.back() == '\n') Check(bytes + fw::ManifestCheckLine(bytes));
  return 0;
}
