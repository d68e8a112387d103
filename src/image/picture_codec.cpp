#include "image/picture_codec.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>

#include "image/exif_orientation.h"

namespace fw {

void CompositeRow(const uint8_t* rgba, int width, uint32_t background, uint8_t* rgb) {
  const unsigned bg[3] = {background >> 16 & 0xFF, background >> 8 & 0xFF, background & 0xFF};
  for (int x = 0; x < width; ++x, rgba += 4, rgb += 3) {
    const unsigned a = rgba[3];
    for (int c = 0; c < 3; ++c) rgb[c] = a == 255 ? rgba[c] : Over(rgba[c], a, bg[c]);
  }
}

bool FitsBudget(int64_t width, int64_t height, int bytesPerPixel, const DecodeOptions& options) {
  if (width <= 0 || height <= 0 || width > INT32_MAX || height > INT32_MAX) return false;
  const int64_t limit = std::min(options.m_nMaxImageBytes, RasterImage::kMaxBytes);
  // width and height are below 2^31, so their product fits; the multiplication by the depth is checked.
  const int64_t pixels = width * height;
  return pixels <= limit / bytesPerPixel;
}

int OrientationOfExif(const uint8_t* data, size_t size) {
  static const char kHeader[6] = {'E', 'x', 'i', 'f', 0, 0};
  if (!data || size == 0) return ExifOrientation::kNormal;
  if (size >= sizeof kHeader && std::memcmp(data, kHeader, sizeof kHeader) == 0)
    return ExifOrientation::FromApp1(data, size);
  // libexif reads a block of at most 64 KiB less the header, as a JPEG marker holds.
  std::string block(kHeader, sizeof kHeader);
  block.append(reinterpret_cast<const char*>(data), std::min<size_t>(size, 0xFFF0));
  return ExifOrientation::FromApp1(reinterpret_cast<const uint8_t*>(block.data()), block.size());
}

std::unique_ptr<RasterImage> Orient(std::unique_ptr<RasterImage> stored, int orientation) {
  if (!stored || orientation < 2 || orientation > 8) return stored;
  std::unique_ptr<RasterImage> shown = ExifOrientation::Apply(*stored, orientation);
  if (!shown) return nullptr;  // out of memory
  shown->m_strIccProfile = std::move(stored->m_strIccProfile);
  return shown;
}

bool IsRgbProfile(const std::string& profile) {
  // An ICC header is 128 bytes; the data colour space is the signature at offset 16.
  return profile.size() >= 128 && profile.compare(16, 4, "RGB ") == 0;
}

}  // namespace fw
