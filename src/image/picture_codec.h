#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "image/image_size.h"
#include "image/raster_image.h"

namespace fw {

// What the readers of the formats beyond JPEG and BMP (PNG, WebP, TIFF, HEIF/AVIF) share: each takes the
// file's bytes and gives the 8-bit R, G, B picture the resampler takes, as a viewer shows it.

// The picture's size as a browser shows it (after its orientation).
struct DecodeOptions {
  // Transparent pixels are composited over this colour (0xRRGGBB), the page's background.
  uint32_t m_crBackground = 0xFFFFFF;
  // The decode refuses a picture whose working pixels would take more bytes than this, before it
  // allocates them; where the codec lets us, its own allocations are held to the same.
  int64_t m_nMaxImageBytes = RasterImage::kMaxBytes;
};

// A 16-bit sample reduced to 8 bits by rounding (v * 255 / 65535 to the nearest).
inline uint8_t Round16To8(unsigned v) { return static_cast<uint8_t>((v + 128) / 257); }

// A colour sample with straight (not premultiplied) alpha over a background sample, rounded.
inline uint8_t Over(unsigned colour, unsigned alpha, unsigned background) {
  return static_cast<uint8_t>((colour * alpha + background * (255 - alpha) + 127) / 255);
}

// One row of R, G, B, A (straight alpha) composited over the background into R, G, B.
void CompositeRow(const uint8_t* rgba, int width, uint32_t background, uint8_t* rgb);

// True when width x height pixels of bytesPerPixel fit both the options' budget and the image limit.
bool FitsBudget(int64_t width, int64_t height, int bytesPerPixel, const DecodeOptions& options);

// The EXIF orientation (1 to 8) of a bare TIFF-structured EXIF block, as PNG's eXIf and WebP's EXIF
// chunks hold it; a block that still starts with "Exif\0\0" is read as well. 1 when there is none.
int OrientationOfExif(const uint8_t* data, size_t size);

// The picture turned as its orientation says, keeping its profile; the same image for 1.
std::unique_ptr<RasterImage> Orient(std::unique_ptr<RasterImage> stored, int orientation);

// Whether an ICC profile describes R, G, B data, so that it can be carried by an R, G, B thumbnail.
bool IsRgbProfile(const std::string& profile);

}  // namespace fw
