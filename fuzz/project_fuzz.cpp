// Loads arbitrary bytes as a project file: must fail cleanly or load, never crash or over-allocate.
#include <cstddef>
#include <cstdint>
#include <string>

#include "document/archive.h"
#include "document/folioweave_doc.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fw::CFolioweaveDoc doc;
  doc.m_strProjectDir = "/nonexistent-folioweave-fuzz/";
  fw::SilentLoadQuestions questions;
  fw::ArchiveReader ar(data, size);
  std::string err;
  if (doc.Serialize(ar, questions, &err)) {
    // Whatever loaded must store again.
    fw::ArchiveWriter out;
    doc.Serialize(out);
  }
  return 0;
}
