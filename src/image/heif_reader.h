#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "image/picture_codec.h"

namespace fw {

// HEIF through libheif: HEIC (HEVC, decoded by libde265) and AVIF (AV1, by dav1d or aom), the primary
// picture with the file's own turns and mirrors (irot, imir) applied, 10- and 12-bit samples rounded to
// 8, alpha composited over the background, an ICC profile kept. An image sequence gives its primary
// (first) picture. HEIF's transforms decide the orientation; an EXIF Orientation inside is ignored,
// as browsers and phones do.

bool IsHeif(const uint8_t* data, size_t size);

std::unique_ptr<RasterImage> DecodeHeif(const uint8_t* data, size_t size, const DecodeOptions& options,
                                        std::string* error);

bool ReadHeifSize(const uint8_t* data, size_t size, ImageSize* shown, std::string* error);

}  // namespace fw
