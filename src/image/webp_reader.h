#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "image/picture_codec.h"

namespace fw {

// WebP through libwebp: lossy and lossless, alpha composited over the background, an animation's first
// frame as a viewer shows it, the ICCP profile kept and the EXIF orientation applied.

bool IsWebp(const uint8_t* data, size_t size);

std::unique_ptr<RasterImage> DecodeWebp(const uint8_t* data, size_t size, const DecodeOptions& options,
                                        std::string* error);

bool ReadWebpSize(const uint8_t* data, size_t size, ImageSize* shown, std::string* error);

}  // namespace fw
