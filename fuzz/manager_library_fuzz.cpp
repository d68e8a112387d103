// libFuzzer entry point for the check a scanner-manager library passes before dlopen: any bytes must be
// judged without reading outside them.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "twain/manager_library.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  fw::ElfSegmentsFit(bytes, size, nullptr);
  // A file longer than the bytes read from its start.
  fw::ElfSegmentsFit(bytes, uint64_t{size} * 2 + 1, nullptr);
  return 0;
}
