/*
 * Scales 3-channel images one side at a time: the width and height functions hand each row or
 * column to one line routine, which averages areas when the line gets shorter and sums
 * sinc-weighted taps when it gets longer. A stride lets rows and columns share that code. The mix
 * of float and double is part of the result, since a different rounding can move a truncated byte
 * by one.
 */
#pragma once

// The resampling algorithm written the plain way, one line at a time, every weight computed where it is
// used. The library's passes must give the same bytes.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace fw::test {

struct RefImage {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> bytes;  // R, G, B, rows top-down
};

// Cuts the fraction off, so 254.9 gives 254. The negated test also sends NaN to 0.
inline uint8_t RefClamp(double v) {
  if (!(v > 0)) return 0;
  if (v >= 255) return 255;
  return static_cast<uint8_t>(v);
}

// Resamples one line of `old` samples (stride apart) into `n` samples.
inline void RefShrinkLine(const uint8_t* in, int old, uint8_t* out, int n, int stride) {
  const float f = static_cast<float>(old) / static_cast<float>(n);
  const float inv = 1.0f / f;
  float start = 0;
  int k = 0;
  for (int x = 0; x < n; ++x) {
    // Output x covers the source from start to end. For 3 pixels to 2, f is 1.5, so output 0 takes
    // pixel 0 whole and half of pixel 1.
    const double end = static_cast<double>(start) + f;
    const int e = static_cast<int>(end);
    double h = start;
    double sum[3] = {0, 0, 0};
    while (k <= e) {
      // The last end can reach old itself; the index then stays on the last pixel.
      const int source = std::min(k, old - 1);
      const double weight = (k == e) ? end - h : (k + 1) - h;
      for (int c = 0; c < 3; ++c) sum[c] += in[source * stride + c] * weight;
      h = k + 1;
      ++k;
    }
    for (int c = 0; c < 3; ++c) out[x * stride + c] = RefClamp(static_cast<float>(sum[c] * inv));
    start = static_cast<float>(end);
    // The pixel that holds the edge is shared, so the next output starts on it again and takes the
    // rest.
    k = e;
  }
}

inline void RefEnlargeLine(const uint8_t* in, int old, uint8_t* out, int n, int stride) {
  const int r = 3;
  const float pi = static_cast<float>(4.0 * std::atan(1.0));
  const float s = static_cast<float>(old) / static_cast<float>(n);
  float kernel[2 * r + 1];
  for (int i = -r; i <= r; ++i) {
    const float x = static_cast<float>(i) * s;
    if (x > r || x < -r)
      kernel[r + i] = 0;
    else if (std::fabs(x) < 0.000001f)
      kernel[r + i] = 1;
    else
      kernel[r + i] =
          static_cast<float>(std::sin(static_cast<double>(pi) * x) / (static_cast<double>(pi) * x));
  }
  for (int j = 0; j < n; ++j) {
    const float centre = static_cast<float>(j) * s;
    int source[2 * r + 1];
    float weight[2 * r + 1];
    int count = 0;
    float total = 0;
    for (int i = -r; i <= r; ++i) {
      // Floor matters left of the edge: -0.5 must become -1 and be dropped, where a plain cast
      // would give pixel 0.
      const int k = static_cast<int>(std::floor(static_cast<double>(i) * s + centre));
      if (k >= 0 && k < old) {
        source[count] = k;
        weight[count++] = kernel[r + i];
        total += kernel[r + i];
      }
    }
    // Dropped taps would change the brightness at the edges, so the kept weights are brought back
    // to a sum of one.
    for (int t = 0; t < count; ++t) weight[t] /= total;
    for (int c = 0; c < 3; ++c) {
      double sum = 0;
      for (int t = 0; t < count; ++t) sum += static_cast<double>(weight[t]) * in[source[t] * stride + c];
      out[j * stride + c] = RefClamp(sum);
    }
  }
}

inline void RefResampleLine(const uint8_t* in, int old, uint8_t* out, int n, int stride) {
  if (n < old)
    RefShrinkLine(in, old, out, n, stride);
  else
    RefEnlargeLine(in, old, out, n, stride);
}

inline RefImage RefScaleWidth(const RefImage& image, int n) {
  if (n == image.width) return image;
  RefImage out{n, image.height, std::vector<uint8_t>(static_cast<size_t>(n) * image.height * 3)};
  for (int y = 0; y < image.height; ++y)
    RefResampleLine(image.bytes.data() + static_cast<size_t>(y) * image.width * 3, image.width,
                    out.bytes.data() + static_cast<size_t>(y) * n * 3, n, 3);
  return out;
}

inline RefImage RefScaleHeight(const RefImage& image, int n) {
  if (n == image.height) return image;
  RefImage out{image.width, n, std::vector<uint8_t>(static_cast<size_t>(image.width) * n * 3)};
  const int stride = image.width * 3;
  for (int x = 0; x < image.width; ++x)
    RefResampleLine(image.bytes.data() + x * 3, image.height, out.bytes.data() + x * 3, n, stride);
  return out;
}

}  // namespace fw::test
