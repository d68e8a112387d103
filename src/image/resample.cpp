// One-dimensional passes, area average to shrink, truncated sinc to enlarge. The width pass is LinePass
// run on each row (the same code streams rows as a decoder delivers them); the height pass takes the
// area plan from LinePass and sums whole rows at a time, exactly as LinePass explains, so that memory is
// read in order. The enlarging passes keep the list order, since their sinc weights have no bound that
// would make the sum exact in any order.
#include "image/resample.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <new>

#include "image/line_pass.h"
#include "image/raster_image.h"

namespace fw {

namespace {

// 4 x arctan(1) in single precision, computed on first use.
float Pi() {
  static const float pi = static_cast<float>(4.0 * std::atan(1.0));
  return pi;
}

// The width pass: each row on its own.
void RunRows(const uint8_t* src, uint8_t* dst, int height, const LinePass& pass) {
  const size_t srcStride = static_cast<size_t>(pass.OldSize()) * 3;
  const size_t dstStride = static_cast<size_t>(pass.NewSize()) * 3;
  for (int y = 0; y < height; ++y) pass.Run(src + y * srcStride, dst + y * dstStride);
}

}  // namespace

// Area average along rows: each output pixel sums its source run per channel.
void ShrinkWidth(const uint8_t* src, uint8_t* dst, int oldWidth, int newWidth, int height) {
  RunRows(src, dst, height, LinePass(oldWidth, newWidth, 0));
}

// Area average along columns, a whole row at a time so that memory is read in order.
void ShrinkHeight(const uint8_t* src, uint8_t* dst, int width, int oldHeight, int newHeight) {
  const LinePass plan(oldHeight, newHeight, 0);
  const size_t stride = static_cast<size_t>(width) * 3;
  if (plan.ShrinkColumns(src, dst, stride)) return;
  std::vector<uint64_t> sums(stride);
  for (int y = 0; y < newHeight; ++y) {
    const LinePass::AreaSpan& span = plan.Spans()[static_cast<size_t>(y)];
    std::fill(sums.begin(), sums.end(), uint64_t{0});
    for (int r = span.m_nFirst; r < span.m_nLast; ++r) {
      const uint8_t* row = src + r * stride;
      for (size_t i = 0; i < stride; ++i) sums[i] += row[i];
    }
    uint8_t* out = dst + y * stride;
    for (size_t i = 0; i < stride; ++i) {
      double sum = sums[i];
      for (int t = span.m_nEdgeBegin; t < span.m_nEdgeEnd; ++t) {
        const LinePass::EdgeTerm& edge = plan.Edges()[static_cast<size_t>(t)];
        sum += src[edge.m_nSource * stride + i] * edge.m_dWeight;
      }
      out[i] = LinePass::Finish(sum, plan.Inverse());
    }
  }
}

// Sinc weights for taps -r .. r spaced scale apart.
std::vector<float> BuildKernel(int radius, float scale) {
  const int r = radius;
  std::vector<float> kernel(static_cast<size_t>(2 * r + 1));
  for (int i = -r; i <= r; ++i) {
    const float x = static_cast<float>(i) * scale;
    float weight;
    if (x > r || x < -r) {
      weight = 0;
    } else if (std::fabs(x) < 0.000001f) {
      weight = 1;
    } else {
      // The product of two floats is exact in double; rounding it to single first shifts the weights
      // enough to change truncated results (a uniform 50 enlarged 3 -> 5 must stay 49 everywhere).
      const double px = static_cast<double>(Pi()) * x;
      weight = static_cast<float>(std::sin(px) / px);
    }
    kernel[static_cast<size_t>(r + i)] = weight;
  }
  return kernel;
}

ContributorTable BuildContributors(const std::vector<float>& kernel, int radius, int oldSize, int newSize) {
  const int r = radius;
  const float scale = static_cast<float>(oldSize) / static_cast<float>(newSize);
  ContributorTable table(static_cast<size_t>(newSize));
  for (int j = 0; j < newSize; ++j) {
    std::vector<Contributor>& list = table[static_cast<size_t>(j)];
    list.reserve(static_cast<size_t>(2 * r + 1));
    const float centre = static_cast<float>(j) * scale;
    float sum = 0;
    for (int i = -r; i <= r; ++i) {
      const double position = static_cast<double>(i) * scale + centre;
      const double k = std::floor(position);
      if (k >= 0 && k < oldSize) {
        const float weight = kernel[static_cast<size_t>(r + i)];
        list.push_back({static_cast<int>(k), weight});
        sum += weight;
      }
    }
    for (Contributor& c : list) c.m_fWeight /= sum;
  }
  return table;
}

namespace {

ContributorTable EnlargementTaps(int radius, int oldSize, int newSize) {
  const std::vector<float> kernel =
      BuildKernel(radius, static_cast<float>(oldSize) / static_cast<float>(newSize));
  return BuildContributors(kernel, radius, oldSize, newSize);
}

}  // namespace

void EnlargeWidth(const uint8_t* src, uint8_t* dst, int oldWidth, int newWidth, int height, int radius) {
  RunRows(src, dst, height, LinePass(oldWidth, newWidth, radius));
}

void EnlargeHeight(const uint8_t* src, uint8_t* dst, int width, int oldHeight, int newHeight, int radius) {
  const ContributorTable taps = EnlargementTaps(radius, oldHeight, newHeight);
  const size_t stride = static_cast<size_t>(width) * 3;
  for (int j = 0; j < newHeight; ++j) {
    const std::vector<Contributor>& list = taps[static_cast<size_t>(j)];
    uint8_t* out = dst + j * stride;
    for (size_t i = 0; i < stride; ++i) {
      double sum = 0;
      for (const Contributor& tap : list)
        sum += static_cast<double>(tap.m_fWeight) * src[tap.m_nSource * stride + i];
      out[i] = ClampToByte(sum);
    }
  }
}

namespace {

void Resample(RasterImage& image, int n, bool horizontal) {
  const int old = horizontal ? image.m_nWidth : image.m_nHeight;
  if (!image.m_pBits || n == old || image.m_nChannels != 3 || n < 0) return;
  const int64_t other = horizontal ? image.m_nHeight : image.m_nWidth;
  if (int64_t{n} * other * 3 > RasterImage::kMaxBytes) return;
  const int newWidth = horizontal ? n : image.m_nWidth;
  const int newHeight = horizontal ? image.m_nHeight : n;
  const size_t bytes = static_cast<size_t>(newWidth) * newHeight * 3;
  std::unique_ptr<uint8_t[]> out(new (std::nothrow) uint8_t[bytes]);
  if (!out) return;
  const uint8_t* src = image.m_pBits.get();
  if (n < old) {
    if (horizontal)
      ShrinkWidth(src, out.get(), image.m_nWidth, n, image.m_nHeight);
    else
      ShrinkHeight(src, out.get(), image.m_nWidth, image.m_nHeight, n);
  } else {
    if (image.m_nFilterRadius < 0) image.m_nFilterRadius = 0;
    if (horizontal)
      EnlargeWidth(src, out.get(), image.m_nWidth, n, image.m_nHeight, image.m_nFilterRadius);
    else
      EnlargeHeight(src, out.get(), image.m_nWidth, image.m_nHeight, n, image.m_nFilterRadius);
  }
  image.m_pBits = std::move(out);
  image.m_nWidth = newWidth;
  image.m_nHeight = newHeight;
  image.m_nSize = static_cast<int>(bytes);
}

}  // namespace

void ResampleWidth(RasterImage& image, int newWidth) { Resample(image, newWidth, true); }

void ResampleHeight(RasterImage& image, int newHeight) { Resample(image, newHeight, false); }

}  // namespace fw
