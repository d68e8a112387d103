// One-dimensional passes, area average to shrink, truncated sinc to enlarge.
//
// The shrinking pass is fast without changing a single result: every term of the area sum (an 8-bit value
// times a weight that is a difference of single-precision positions) and every partial sum fits in 33
// significant bits, so the double-precision sum is exact in any order. That lets whole-pixel runs be summed
// as integers and only the two fractional edge pixels be weighted. The enlarging pass keeps the list order,
// since its sinc weights have no such bound.
#include "image/resample.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <new>

#include "image/raster_image.h"

namespace fw {

namespace {

// 4 x arctan(1) in single precision, computed on first use.
float Pi() {
  static const float pi = static_cast<float>(4.0 * std::atan(1.0));
  return pi;
}

// Truncates a filtered value to 8 bits; anything not above 0 (NaN included) gives 0.
inline uint8_t Clamp(double v) {
  if (!(v > 0)) return 0;
  if (v >= 255) return 255;
  return static_cast<uint8_t>(v);
}

// The shrink's result goes through single precision before it is truncated.
inline uint8_t ClampSingle(double sum, float inv) { return Clamp(static_cast<float>(sum * inv)); }

// One fractional edge pixel of an output's area.
struct EdgeTerm {
  int m_nSource;
  double m_dWeight;
};

// The area of one output position: the whole source pixels [m_nFirst, m_nLast) with weight 1, plus edge
// terms m_nEdgeBegin .. m_nEdgeEnd of the pass's edge table.
struct AreaSpan {
  int m_nFirst = 0;
  int m_nLast = 0;
  int m_nEdgeBegin = 0;
  int m_nEdgeEnd = 0;
};

struct AreaPlan {
  std::vector<AreaSpan> m_spans;
  std::vector<EdgeTerm> m_edges;
  float m_fInv = 0;
};

// Walks the area average for one line, as the sum would visit it, and records each output's weights once.
AreaPlan PlanArea(int oldSize, int newSize) {
  AreaPlan plan;
  const float f = static_cast<float>(oldSize) / static_cast<float>(newSize);
  plan.m_fInv = 1.0f / f;
  plan.m_spans.resize(static_cast<size_t>(newSize));
  float start = 0;
  int k = 0;
  for (int x = 0; x < newSize; ++x) {
    AreaSpan& span = plan.m_spans[static_cast<size_t>(x)];
    span.m_nEdgeBegin = static_cast<int>(plan.m_edges.size());
    const double end = static_cast<double>(start) + f;
    const int e = static_cast<int>(end);
    double h = start;
    bool haveRun = false;
    for (; k <= e; ++k) {
      const int source = std::min(k, oldSize - 1);
      const double weight = (k == e) ? end - h : (k + 1) - h;
      h = k + 1;
      if (weight == 0) continue;  // adds an exact zero to a non-negative sum
      if (weight == 1 && (!haveRun || source == span.m_nLast)) {
        if (!haveRun) span.m_nFirst = span.m_nLast = source;
        haveRun = true;
        ++span.m_nLast;
      } else {
        plan.m_edges.push_back({source, weight});
      }
    }
    span.m_nEdgeEnd = static_cast<int>(plan.m_edges.size());
    start = static_cast<float>(end);
    k = e;
  }
  return plan;
}

}  // namespace

// Area average along rows: each output pixel sums its source run per channel.
void ShrinkWidth(const uint8_t* src, uint8_t* dst, int oldWidth, int newWidth, int height) {
  const AreaPlan plan = PlanArea(oldWidth, newWidth);
  const size_t srcStride = static_cast<size_t>(oldWidth) * 3;
  const size_t dstStride = static_cast<size_t>(newWidth) * 3;
  for (int y = 0; y < height; ++y) {
    const uint8_t* row = src + y * srcStride;
    uint8_t* out = dst + y * dstStride;
    for (int x = 0; x < newWidth; ++x, out += 3) {
      const AreaSpan& span = plan.m_spans[static_cast<size_t>(x)];
      uint64_t r = 0, g = 0, b = 0;
      for (const uint8_t *p = row + span.m_nFirst * 3, *last = row + span.m_nLast * 3; p < last; p += 3) {
        r += p[0];
        g += p[1];
        b += p[2];
      }
      double sr = r, sg = g, sb = b;
      for (int t = span.m_nEdgeBegin; t < span.m_nEdgeEnd; ++t) {
        const EdgeTerm& edge = plan.m_edges[static_cast<size_t>(t)];
        const uint8_t* p = row + edge.m_nSource * 3;
        sr += p[0] * edge.m_dWeight;
        sg += p[1] * edge.m_dWeight;
        sb += p[2] * edge.m_dWeight;
      }
      out[0] = ClampSingle(sr, plan.m_fInv);
      out[1] = ClampSingle(sg, plan.m_fInv);
      out[2] = ClampSingle(sb, plan.m_fInv);
    }
  }
}

// Area average along columns, a whole row at a time so that memory is read in order.
void ShrinkHeight(const uint8_t* src, uint8_t* dst, int width, int oldHeight, int newHeight) {
  const AreaPlan plan = PlanArea(oldHeight, newHeight);
  const size_t stride = static_cast<size_t>(width) * 3;
  std::vector<uint64_t> sums(stride);
  for (int y = 0; y < newHeight; ++y) {
    const AreaSpan& span = plan.m_spans[static_cast<size_t>(y)];
    std::fill(sums.begin(), sums.end(), uint64_t{0});
    for (int r = span.m_nFirst; r < span.m_nLast; ++r) {
      const uint8_t* row = src + r * stride;
      for (size_t i = 0; i < stride; ++i) sums[i] += row[i];
    }
    uint8_t* out = dst + y * stride;
    for (size_t i = 0; i < stride; ++i) {
      double sum = sums[i];
      for (int t = span.m_nEdgeBegin; t < span.m_nEdgeEnd; ++t) {
        const EdgeTerm& edge = plan.m_edges[static_cast<size_t>(t)];
        sum += src[edge.m_nSource * stride + i] * edge.m_dWeight;
      }
      out[i] = ClampSingle(sum, plan.m_fInv);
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
  const ContributorTable taps = EnlargementTaps(radius, oldWidth, newWidth);
  const size_t srcStride = static_cast<size_t>(oldWidth) * 3;
  for (int y = 0; y < height; ++y) {
    const uint8_t* row = src + y * srcStride;
    uint8_t* out = dst + static_cast<size_t>(y) * newWidth * 3;
    for (int j = 0; j < newWidth; ++j) {
      const std::vector<Contributor>& list = taps[static_cast<size_t>(j)];
      for (int c = 0; c < 3; ++c) {
        double sum = 0;
        for (const Contributor& tap : list)
          sum += static_cast<double>(tap.m_fWeight) * row[tap.m_nSource * 3 + c];
        *out++ = Clamp(sum);
      }
    }
  }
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
      out[i] = Clamp(sum);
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
