#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "image/picture_codec.h"

namespace fw {

// PNG through libpng: palette, grey and low-bit files expanded, 16-bit samples rounded to 8, alpha
// (and a tRNS colour key) composited over the background, the eXIf orientation applied, the iCCP profile
// kept. An animated PNG gives its default image, which is its first frame.

bool IsPng(const uint8_t* data, size_t size);

// Null on failure with *error saying why.
std::unique_ptr<RasterImage> DecodePng(const uint8_t* data, size_t size, const DecodeOptions& options,
                                       std::string* error);

// The size as shown, from the chunks before the pixels alone.
bool ReadPngSize(const uint8_t* data, size_t size, ImageSize* shown, std::string* error);

}  // namespace fw
