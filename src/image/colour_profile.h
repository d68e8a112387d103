#pragma once

#include <string>

#include "image/raster_image.h"

namespace fw {

// Converts an R, G, B image from its ICC profile (m_strIccProfile) to sRGB with Little CMS, perceptual
// intent, and drops the profile, for galleries whose files must carry none. An image without a profile
// is left as it is. A profile that Little CMS cannot read, or one for other data than R, G, B or grey,
// is dropped and the pixels kept, with false and the reason in *error.
bool ConvertToSrgb(RasterImage& image, std::string* error = nullptr);

}  // namespace fw
