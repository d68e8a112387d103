#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>

namespace fw {

// The text chunks (tEXt, zTXt and iTXt, the compressed ones inflated up to kMaxPngText bytes each) that
// come before a PNG's image data: keyword to text (iTXt's as UTF-8), the first of a keyword counting. The
// freedesktop thumbnail cache keeps an entry's Thumb::URI and Thumb::MTime there; entries come from any
// program, so the walk checks every length against the bytes given and stops at the first IDAT or at anything
// it cannot read. False when the bytes are no PNG.
inline constexpr size_t kMaxPngText = 64 * 1024;
bool ReadPngTextChunks(const uint8_t* data, size_t size, std::map<std::string, std::string>* texts);

}  // namespace fw
