// Loads arbitrary bytes as a project file: must fail cleanly or load, never crash or over-allocate.
// What loads must store again, and what is stored must parse back to the same bytes (the settings
// block's known and unknown names included).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "document/archive.h"
#include "document/folioweave_doc.h"
#include "document/project_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fw::CFolioweaveDoc doc;
  doc.m_strProjectDir = "/nonexistent-folioweave-fuzz/";
  fw::SilentLoadQuestions questions;
  fw::ArchiveReader ar(data, size);
  std::string err;
  if (doc.Serialize(ar, questions, &err)) {
    fw::ArchiveWriter out;
    doc.Serialize(out);
    const std::string& stored = out.Bytes();
    fw::ArchiveReader again(reinterpret_cast<const uint8_t*>(stored.data()), stored.size());
    fw::ProjectFileData parsed;
    if (!fw::ParseProject(again, &parsed, &err)) std::abort();
    fw::ArchiveWriter twice;
    fw::StoreProject(parsed.m_settings, doc.m_strProjectDir, twice);
    if (twice.Bytes() != stored) std::abort();
  }
  return 0;
}
