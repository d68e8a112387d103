/*
 * Checks the buffer rules of RasterImage: how a buffer is sized or refused, filled, taken over
 * from outside, and expanded from palette indices into a new colour image. Each test builds its
 * own image and reads the public fields directly, so the fields and the buffer must agree after
 * each call. Rows follow one another without a gap, which lets the tests compare row pointers and
 * whole byte ranges.
 */
#include "image/raster_image.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace fw {
namespace {

TEST(ImageRaster, NewImageIsEmpty) {
  RasterImage image;
  EXPECT_EQ(image.m_pBits, nullptr);
  EXPECT_EQ(image.m_nSize, 0);
  EXPECT_EQ(image.m_nChannels, 0);
  EXPECT_EQ(image.m_nFilterRadius, 3);
  EXPECT_EQ(image.Row(0), nullptr);
  const uint8_t byte = 7;
  image.SetBytes(&byte, 0, 1);  // must not crash or allocate
  EXPECT_EQ(image.m_pBits, nullptr);
}

TEST(ImageRaster, RowsHaveNoPadding) {
  RasterImage image;
  uint8_t* bits = image.Allocate(5, 2, 3, 24);
  ASSERT_NE(bits, nullptr);
  EXPECT_EQ(image.m_nSize, 30);
  EXPECT_EQ(image.Row(0), bits);
  EXPECT_EQ(image.Row(1), bits + 15);  // 15 is not a multiple of 4, and still no padding
  EXPECT_EQ(image.Row(2), nullptr);
  EXPECT_EQ(image.Row(-1), nullptr);
}

TEST(ImageRaster, AllocateRefusesImpossibleSizes) {
  // The limit is exclusive: 65536 x 32768 x 1 is exactly 2^31, one more than the largest 32-bit
  // int.
  struct Case {
    int width, height, channels;
    const char* why;
  } cases[] = {
      {-1, 2, 3, "negative width"},
      {2, -1, 3, "negative height"},
      {1 << 16, 1 << 15, 1, "exactly 2^31 bytes"},
      {1 << 15, 1 << 15, 3, "over 2^31 bytes through the channel count"},
      {0x7fffffff, 0x7fffffff, 3, "product overflows 64-bit intermediate if unchecked"},
  };
  for (const Case& c : cases) {
    RasterImage image;
    // Starting from a good 4 x 4 buffer shows that a refusal also drops the old pixels instead of
    // leaving them in place.
    image.Allocate(4, 4, 3, 24);
    EXPECT_EQ(image.Allocate(c.width, c.height, c.channels, 24), nullptr) << c.why;
    EXPECT_EQ(image.m_pBits, nullptr) << c.why;
    EXPECT_EQ(image.m_nSize, 0) << c.why;
  }
}

TEST(ImageRaster, ZeroSizeGivesEmptyBuffer) {
  RasterImage image;
  // A zero width is valid, unlike a negative one: the pointer is not null, so a caller can tell an
  // empty image from a refusal.
  EXPECT_NE(image.Allocate(0, 4, 3, 24), nullptr);
  EXPECT_EQ(image.m_nSize, 0);
  EXPECT_EQ(image.m_nHeight, 4);
}

TEST(ImageRaster, SetBytesCopiesOnlyWholeRuns) {
  const std::vector<uint8_t> src(8, 0xAB);
  struct Case {
    int offset, length;
    bool copied;
    const char* why;
  } cases[] = {
      {0, 6, true, "fills the buffer exactly"},
      {2, 4, true, "ends at the last byte"},
      {2, 5, false, "one past the end copies nothing, not a shortened run"},
      {-1, 2, false, "negative offset"},
      {0x7fffffff, 1, false, "offset + length overflows int"},
  };
  for (const Case& c : cases) {
    RasterImage image;
    image.Allocate(2, 1, 3, 24);
    // The 6 bytes are cleared so that each 0xAB counted below came from SetBytes.
    std::fill_n(image.m_pBits.get(), 6, 0);
    image.SetBytes(src.data(), c.offset, c.length);
    int changed = static_cast<int>(std::count(image.m_pBits.get(), image.m_pBits.get() + 6, 0xAB));
    EXPECT_EQ(changed, c.copied ? c.length : 0) << c.why;
  }
}

TEST(ImageRaster, AdoptTakesTheBuffer) {
  RasterImage image;
  uint8_t* buffer = new uint8_t[12];
  // The image owns the buffer from here on, so no delete follows.
  image.Adopt(buffer, 2, 2, 3, 24);
  EXPECT_EQ(image.m_pBits.get(), buffer);
  EXPECT_EQ(image.m_nSize, 12);
  EXPECT_EQ(image.Row(1), buffer + 6);
}

TEST(ImageRaster, FromIndexedExpandsThePalette) {
  RasterImage indexed;
  // Indices take one byte each, whatever the bit depth says.
  indexed.Allocate(3, 1, 1, 1);
  const uint8_t pixels[] = {0, 1, 0};
  indexed.SetBytes(pixels, 0, 3);
  const uint8_t palette[] = {0, 0, 0, 255, 255, 255};
  auto colour = RasterImage::FromIndexed(indexed, palette, 2);
  ASSERT_NE(colour, nullptr);
  EXPECT_EQ(colour->m_nWidth, 3);
  EXPECT_EQ(colour->m_nHeight, 1);
  EXPECT_EQ(colour->m_nChannels, 3);  // even though the source had 1 bit per pixel
  EXPECT_EQ(colour->m_nBitsPerPixel, 24);
  const std::vector<uint8_t> expected = {0, 0, 0, 255, 255, 255, 0, 0, 0};
  EXPECT_EQ(std::vector<uint8_t>(colour->m_pBits.get(), colour->m_pBits.get() + 9), expected);
  EXPECT_EQ(indexed.m_nSize, 3);  // the source is left as it was
}

TEST(ImageRaster, FromIndexedGivesBlackBeyondThePalette) {
  RasterImage indexed;
  indexed.Allocate(2, 1, 1, 4);
  // Index 1 picks the second triple, 10 20 30. Index 200 lies past the 2 entries and must not read
  // beyond the 6 palette bytes.
  const uint8_t pixels[] = {1, 200};
  indexed.SetBytes(pixels, 0, 2);
  const uint8_t palette[] = {1, 2, 3, 10, 20, 30};
  auto colour = RasterImage::FromIndexed(indexed, palette, 2);
  ASSERT_NE(colour, nullptr);
  const std::vector<uint8_t> expected = {10, 20, 30, 0, 0, 0};
  EXPECT_EQ(std::vector<uint8_t>(colour->m_pBits.get(), colour->m_pBits.get() + 6), expected);
}

}  // namespace
}  // namespace fw
