#pragma once

#include <cstdint>
#include <vector>

namespace fw {

class RasterImage;

// Resampling to thumbnail size, one pass per direction: an area average to shrink, a truncated sinc
// to enlarge. A two-dimensional resize is the width pass followed by the height pass. Pixels are
// R, G, B bytes, rows top-down without padding; each pass reads src and writes a buffer of the new
// size. LinePass (image/line_pass.h) is the width pass one row at a time, for rows as a decoder
// delivers them.

// The in-place passes behind RasterImage::ScaleWidth and ScaleHeight: no effect on empty or
// non-colour images, for the current size, for negative sizes, when the result would reach 2^31
// bytes, or when the new buffer cannot be allocated. An enlargement uses the image's filter radius
// (a negative one becomes 0).
void ResampleWidth(RasterImage& image, int newWidth);
void ResampleHeight(RasterImage& image, int newHeight);

// The four passes on raw buffers; newWidth < oldWidth to shrink, newWidth > oldWidth to enlarge.
void ShrinkWidth(const uint8_t* src, uint8_t* dst, int oldWidth, int newWidth, int height);
void ShrinkHeight(const uint8_t* src, uint8_t* dst, int width, int oldHeight, int newHeight);
void EnlargeWidth(const uint8_t* src, uint8_t* dst, int oldWidth, int newWidth, int height, int radius);
void EnlargeHeight(const uint8_t* src, uint8_t* dst, int width, int oldHeight, int newHeight, int radius);

// One tap of an enlargement: source position and its weight.
struct Contributor {
  int m_nSource;
  float m_fWeight;
};
using ContributorTable = std::vector<std::vector<Contributor>>;

// The enlargement's sinc weights for taps -radius .. radius spaced `scale` apart (2 x radius + 1).
std::vector<float> BuildKernel(int radius, float scale);
// For each of newSize outputs of a line of oldSize samples, the kernel's taps that land inside the
// line, renormalised; taps outside are dropped.
ContributorTable BuildContributors(const std::vector<float>& kernel, int radius, int oldSize, int newSize);

}  // namespace fw
