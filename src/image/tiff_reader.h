#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

#include "image/picture_codec.h"

namespace fw {

// TIFF through libtiff's RGBA interface: every photometric and compression libtiff reads (R, G, B, grey,
// palette, YCbCr, CMYK, LZW, Deflate, JPEG, PackBits...), 16-bit samples rounded to 8, alpha composited
// over the background, the Orientation tag applied, the ICC profile kept. A multi-page file gives its
// first page.

bool IsTiff(const uint8_t* data, size_t size);

std::unique_ptr<RasterImage> DecodeTiff(const uint8_t* data, size_t size, const DecodeOptions& options,
                                        std::string* error);

bool ReadTiffSize(const uint8_t* data, size_t size, ImageSize* shown, std::string* error);
// The same from an open file, reading the first directory only.
bool ReadTiffFileSize(std::FILE* file, ImageSize* shown, std::string* error);

}  // namespace fw
