// ScaleWidth and ScaleHeight: one-dimensional passes, area average to shrink, truncated sinc to enlarge.
// The width pass runs LinePass on each row; the height pass sums whole rows at a time, exactly as
// LinePass explains, so that memory is read in order.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "image/line_pass.h"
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

// The width pass: each row on its own.
void ScaleRows(const uint8_t* src, uint8_t* dst, int height, const LinePass& pass) {
  const size_t srcStride = static_cast<size_t>(pass.OldSize()) * 3;
  const size_t dstStride = static_cast<size_t>(pass.NewSize()) * 3;
  for (int y = 0; y < height; ++y) pass.Run(src + y * srcStride, dst + y * dstStride);
}

// Area average along columns, a whole row at a time so that memory is read in order.
void ShrinkColumns(const uint8_t* src, uint8_t* dst, int width, int newHeight, const LinePass& plan) {
  const size_t stride = static_cast<size_t>(width) * 3;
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

}  // namespace

void RasterImage::ScaleWidth(int n) { Resample(n, true); }

void RasterImage::ScaleHeight(int n) { Resample(n, false); }

void RasterImage::Resample(int n, bool horizontal) {
  const int old = horizontal ? m_nWidth : m_nHeight;
  if (!m_pBits || n == old || m_nChannels != 3 || n < 0) return;
  const int64_t other = horizontal ? m_nHeight : m_nWidth;
  if (int64_t{n} * other * 3 > kMaxBytes) return;
  if (n < old)
    Shrink(n, horizontal);
  else
    Enlarge(n, horizontal);
}

void RasterImage::Shrink(int n, bool horizontal) {
  const int newWidth = horizontal ? n : m_nWidth;
  const int newHeight = horizontal ? m_nHeight : n;
  const size_t bytes = static_cast<size_t>(newWidth) * newHeight * 3;
  std::unique_ptr<uint8_t[]> out(new (std::nothrow) uint8_t[bytes]);
  if (!out) return;
  if (horizontal) {
    ScaleRows(m_pBits.get(), out.get(), m_nHeight, LinePass(m_nWidth, n, m_nFilterRadius));
  } else {
    ShrinkColumns(m_pBits.get(), out.get(), m_nWidth, n, LinePass(m_nHeight, n, m_nFilterRadius));
  }
  m_pBits = std::move(out);
  m_nWidth = newWidth;
  m_nHeight = newHeight;
  m_nSize = static_cast<int>(bytes);
}

// Sinc weights for taps -r .. r spaced scale apart.
void RasterImage::BuildKernel(float scale) {
  const int r = m_nFilterRadius;
  m_pKernel = std::make_unique<float[]>(static_cast<size_t>(2 * r + 1));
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
    m_pKernel[static_cast<size_t>(r + i)] = weight;
  }
}

// For each output, the taps that land inside the line, renormalised; taps outside are dropped.
void RasterImage::BuildContributors(int oldSize, int newSize) {
  const int r = m_nFilterRadius;
  const float scale = static_cast<float>(oldSize) / static_cast<float>(newSize);
  m_pContributors.assign(static_cast<size_t>(newSize), {});
  for (int j = 0; j < newSize; ++j) {
    std::vector<Contributor>& list = m_pContributors[static_cast<size_t>(j)];
    list.reserve(static_cast<size_t>(2 * r + 1));
    const float centre = static_cast<float>(j) * scale;
    float sum = 0;
    for (int i = -r; i <= r; ++i) {
      const double position = static_cast<double>(i) * scale + centre;
      const double k = std::floor(position);
      if (k >= 0 && k < oldSize) {
        const float weight = m_pKernel[static_cast<size_t>(r + i)];
        list.push_back({static_cast<int>(k), weight});
        sum += weight;
      }
    }
    for (Contributor& c : list) c.m_fWeight /= sum;
  }
}

void RasterImage::Enlarge(int n, bool horizontal) {
  const int old = horizontal ? m_nWidth : m_nHeight;
  const int newWidth = horizontal ? n : m_nWidth;
  const int newHeight = horizontal ? m_nHeight : n;
  const size_t bytes = static_cast<size_t>(newWidth) * newHeight * 3;
  std::unique_ptr<uint8_t[]> out(new (std::nothrow) uint8_t[bytes]);
  if (!out) return;
  if (m_nFilterRadius < 0) m_nFilterRadius = 0;
  if (horizontal) {
    ScaleRows(m_pBits.get(), out.get(), m_nHeight, LinePass(old, n, m_nFilterRadius));
  } else {
    BuildKernel(static_cast<float>(old) / static_cast<float>(n));
    BuildContributors(old, n);
    const uint8_t* src = m_pBits.get();
    const size_t stride = static_cast<size_t>(m_nWidth) * 3;
    for (int j = 0; j < n; ++j) {
      const std::vector<Contributor>& list = m_pContributors[static_cast<size_t>(j)];
      uint8_t* dst = out.get() + j * stride;
      for (size_t i = 0; i < stride; ++i) {
        double sum = 0;
        for (const Contributor& tap : list)
          sum += static_cast<double>(tap.m_fWeight) * src[tap.m_nSource * stride + i];
        dst[i] = Clamp(sum);
      }
    }
  }
  m_pKernel.reset();
  m_pContributors.clear();
  m_pContributors.shrink_to_fit();
  m_pBits = std::move(out);
  m_nWidth = newWidth;
  m_nHeight = newHeight;
  m_nSize = static_cast<int>(bytes);
}

}  // namespace fw
