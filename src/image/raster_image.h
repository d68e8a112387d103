#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace fw {

// The one in-memory picture: rows top-down without padding; 3 channels hold R, G, B, 1 channel holds a
// palette index or a grey level. Palettes travel beside the image as R, G, B triplets.
//
// An image has no lock: one thread creates, uses and deletes it.
class RasterImage {
 public:
  // Images are limited to fewer than 2^31 bytes of pixels, so every size fits an int.
  static constexpr int64_t kMaxBytes = (int64_t{1} << 31) - 1;

  RasterImage();
  virtual ~RasterImage();
  RasterImage(const RasterImage&) = delete;
  RasterImage& operator=(const RasterImage&) = delete;

  // Releases the old buffer and allocates width x height x channels bytes (contents undefined). Returns
  // null and leaves the image empty when the size is negative, reaches 2^31 bytes or cannot be allocated.
  uint8_t* Allocate(int width, int height, int channels, int bitsPerPixel);
  // As Allocate, but takes the caller's buffer, which must hold width x height x channels bytes. An
  // impossible size leaves the image empty (the buffer is released).
  void Adopt(std::unique_ptr<uint8_t[]> buffer, int width, int height, int channels, int bitsPerPixel);
  void Adopt(uint8_t* buffer, int width, int height, int channels, int bitsPerPixel);

  // First byte of row y; null when the image is empty or y is outside it.
  uint8_t* Row(int y);
  const uint8_t* Row(int y) const;

  // Copies length bytes to offset when they fit entirely; otherwise copies nothing.
  void SetBytes(const uint8_t* src, int offset, int length);

  // A 24-bit colour copy of a 1-byte-per-pixel indexed image. Indices at or beyond paletteEntries give black.
  static std::unique_ptr<RasterImage> FromIndexed(const RasterImage& indexed, const uint8_t* palette,
                                                  int paletteEntries);

  // In-place resampling of 3-channel images (area average to shrink, truncated sinc to enlarge). No effect on
  // empty or non-colour images, for the current size, for negative sizes, or when the result would reach
  // 2^31 bytes. A two-dimensional resize is ScaleWidth followed by ScaleHeight. The passes are in
  // image/resample.h.
  void ScaleWidth(int n);
  void ScaleHeight(int n);

  std::unique_ptr<uint8_t[]> m_pBits;
  int m_nSize = 0;
  int m_nHeight = 0;
  int m_nWidth = 0;
  int m_nBitsPerPixel = 0;
  int m_nChannels = 0;
  int m_nFilterRadius = 3;
  // The source's ICC colour profile as stored in it, empty for none; the thumbnail written from the
  // picture carries it.
  std::string m_strIccProfile;

 private:
  void Clear();
};

}  // namespace fw
