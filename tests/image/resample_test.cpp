#include "image/resample.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

#include "image/raster_image.h"
#include "resample_reference.h"

namespace fw {
namespace {

// A colour image whose every pixel is grey with the given levels, laid out as one row or one column.
std::unique_ptr<RasterImage> GreyLine(const std::vector<int>& levels, bool asRow) {
  auto image = std::make_unique<RasterImage>();
  const int n = static_cast<int>(levels.size());
  uint8_t* bits = asRow ? image->Allocate(n, 1, 3, 24) : image->Allocate(1, n, 3, 24);
  // Rows have no padding, so pixel i starts at byte 3 * i in a column as well as in a row.
  for (int i = 0; i < n; ++i) std::memset(bits + 3 * i, levels[static_cast<size_t>(i)], 3);
  return image;
}

std::vector<int> Levels(const RasterImage& image) {
  std::vector<int> levels;
  for (int i = 0; i < image.m_nSize; i += 3) {
    EXPECT_EQ(image.m_pBits[i], image.m_pBits[i + 1]);
    EXPECT_EQ(image.m_pBits[i], image.m_pBits[i + 2]);
    levels.push_back(image.m_pBits[i]);
  }
  return levels;
}

TEST(ImageResample, WorkedValues) {
  // Shrinking {0, 90, 180} to 2 gives (0 * 1 + 90 * 0.5) / 1.5 = 30 and (90 * 0.5 + 180) / 1.5 =
  // 150. Enlarging {100, 200} to 4 gives output 0 as 100 * (0.702043 + 0.446935) - 200 * 0.148978
  // = 85.1, cut to 85. Float weights can sum to slightly under one, and cutting then costs a
  // uniform line a whole level.
  struct Case {
    std::vector<int> in;
    int n;
    std::vector<int> out;
    const char* why;
  } cases[] = {
      {{10, 20, 30, 40}, 2, {15, 35}, "area average of whole pairs"},
      {{0, 90, 180}, 2, {30, 150}, "area average with a shared middle pixel"},
      {{10, 20, 30, 40, 50}, 3, {14, 30, 46}, "fractional edges on both sides"},
      {{255, 255, 255, 255, 255}, 3, {255, 255, 255}, "a uniform 255 stays 255 when shrinking"},
      {{100, 200}, 4, {85, 128, 171, 214}, "sinc taps left of the edge dropped and renormalised"},
      {{0, 255}, 4, {0, 71, 183, 255}, "overshoot clamps to 0 and 255"},
      {{255, 255, 255, 255}, 8, std::vector<int>(8, 254), "enlarging truncates, not rounds"},
      {{50, 50, 50}, 5, std::vector<int>(5, 49), "enlarging truncates a uniform 50 to 49"},
  };
  for (const Case& c : cases) {
    auto row = GreyLine(c.in, true);
    row->ScaleWidth(c.n);
    EXPECT_EQ(row->m_nWidth, c.n) << c.why;
    EXPECT_EQ(row->m_nSize, c.n * 3) << c.why;
    EXPECT_EQ(Levels(*row), c.out) << "width pass: " << c.why;

    auto column = GreyLine(c.in, false);
    column->ScaleHeight(c.n);
    EXPECT_EQ(column->m_nHeight, c.n) << c.why;
    EXPECT_EQ(Levels(*column), c.out) << "height pass: " << c.why;
  }
}

// Long runs of the brightest value: the whole-pixel sums must not wrap, however many pixels a run holds.
TEST(ImageResample, LongUniformRunsKeepTheirValue) {
  // Shrinking 70001 pixels to 1 adds up 70001 * 255 = 17,850,255 per channel, far more than 16
  // bits hold.
  for (int old : {17, 48, 4096, 70001}) {
    for (int n : {1, 2, 3, 7}) {
      RasterImage image;
      std::memset(image.Allocate(old, 2, 3, 24), 255, static_cast<size_t>(old) * 6);
      image.ScaleWidth(n);
      EXPECT_EQ(Levels(image), std::vector<int>(static_cast<size_t>(2 * n), 255)) << old << " -> " << n;
    }
  }
}

TEST(ImageResample, KernelAndContributorsForDoubling) {
  const int radius = RasterImage().m_nFilterRadius;
  // The step is 0.5, so tap i samples the sinc at i / 2: 2 / pi = 0.63662 at 0.5, 0 at 1, and -2 /
  // (3 * pi) = -0.212207 at 1.5.
  const std::vector<float> built = BuildKernel(radius, 0.5f);
  const float kernel[] = {-0.212207f, 0, 0.63662f, 1, 0.63662f, 0, -0.212207f};
  ASSERT_EQ(built.size(), 7u);
  for (int i = 0; i < 7; ++i) EXPECT_NEAR(built[i], kernel[i], 5e-7) << "tap " << i - 3;

  const ContributorTable contributors = BuildContributors(built, radius, 2, 4);
  ASSERT_EQ(contributors.size(), 4u);
  // Output 0: taps -3 .. -1 fall at -2, -1, -1 and are dropped; the source pixels repeat.
  const auto& list = contributors[0];
  ASSERT_EQ(list.size(), 4u);
  const int sources[] = {0, 0, 1, 1};
  // Taps 0 to 3 sum to 1 + 0.63662 + 0 - 0.212207 = 1.424413, and each is divided by that: 1 /
  // 1.424413 = 0.702043. A source pixel hit twice keeps two entries, and a zero weight keeps its
  // place.
  const float weights[] = {0.702043f, 0.446935f, 0, -0.148978f};
  for (int t = 0; t < 4; ++t) {
    EXPECT_EQ(list[t].m_nSource, sources[t]);
    EXPECT_NEAR(list[t].m_fWeight, weights[t], 1e-6);
  }
}

TEST(ImageResample, LeavesImageUntouched) {
  struct Case {
    int channels, n;
    bool width;
    const char* why;
  } cases[] = {
      {1, 2, true, "a 1-channel image is never scaled"},
      {1, 8, false, "nor enlarged"},
      {3, 4, true, "the current width"},
      {3, 3, false, "the current height"},
      {3, -1, true, "a negative size"},
      {3, 0x7fffffff, true, "a size past the 2^31 byte limit"},
  };
  for (const Case& c : cases) {
    RasterImage image;
    const uint8_t* bits = image.Allocate(4, 3, c.channels, 8 * c.channels);
    c.width ? image.ScaleWidth(c.n) : image.ScaleHeight(c.n);
    // The same pointer shows that the pass returned before replacing the buffer, which the sizes
    // alone would not tell.
    EXPECT_EQ(image.m_pBits.get(), bits) << c.why;
    EXPECT_EQ(image.m_nWidth, 4) << c.why;
    EXPECT_EQ(image.m_nHeight, 3) << c.why;
  }
  RasterImage empty;
  empty.ScaleWidth(5);
  empty.ScaleHeight(5);
  EXPECT_EQ(empty.m_pBits, nullptr);
}

TEST(ImageResample, ZeroSizeLeavesAnEmptyBuffer) {
  RasterImage image;
  image.Allocate(4, 3, 3, 24);
  // Zero is accepted where -1 is refused: the image changes and ends up with no bytes.
  image.ScaleWidth(0);
  EXPECT_EQ(image.m_nWidth, 0);
  EXPECT_EQ(image.m_nSize, 0);
  EXPECT_NE(image.m_pBits, nullptr);
  image.ScaleHeight(2);  // a zero-width image still shrinks in height
  EXPECT_EQ(image.m_nHeight, 2);
  EXPECT_EQ(image.m_nSize, 0);
}

std::unique_ptr<RasterImage> Noise(int width, int height, uint32_t seed, test::RefImage* copy) {
  // The generator's sequence is fixed by the standard, so a failing seed gives the same bytes
  // again. The copy is made before any pass changes the image.
  std::mt19937 random(seed);
  auto image = std::make_unique<RasterImage>();
  uint8_t* bits = image->Allocate(width, height, 3, 24);
  for (int i = 0; i < image->m_nSize; ++i) bits[i] = static_cast<uint8_t>(random());
  *copy = {width, height, std::vector<uint8_t>(bits, bits + image->m_nSize)};
  return image;
}

void ExpectSame(const RasterImage& image, const test::RefImage& ref, const std::string& what) {
  // The sizes are asserted first, because a failed ASSERT leaves the function before memcmp can
  // run past the shorter buffer.
  ASSERT_EQ(image.m_nWidth, ref.width) << what;
  ASSERT_EQ(image.m_nHeight, ref.height) << what;
  ASSERT_EQ(image.m_nSize, static_cast<int>(ref.bytes.size())) << what;
  ASSERT_EQ(std::memcmp(image.m_pBits.get(), ref.bytes.data(), ref.bytes.size()), 0) << what;
}

// The optimised passes against the plain algorithm, over many ratios in both directions.
TEST(ImageResample, MatchesPlainAlgorithmOverSizeSweep) {
  const int sources[] = {1, 2, 3, 5, 7, 16, 31, 100, 257};
  uint32_t seed = 1;
  for (int old : sources) {
    // The range takes in shrinking, the equal size and enlarging past double; a source of 1 runs
    // from 1 to 5.
    for (int n = 1; n <= 2 * old + 3; ++n) {
      test::RefImage ref;
      auto image = Noise(old, 3, seed++, &ref);
      image->ScaleWidth(n);
      ExpectSame(*image, test::RefScaleWidth(ref, n),
                 "width " + std::to_string(old) + "->" + std::to_string(n));

      // Noise overwrites ref, so the width result has to be compared before this.
      auto tall = Noise(4, old, seed++, &ref);
      tall->ScaleHeight(n);
      ExpectSame(*tall, test::RefScaleHeight(ref, n),
                 "height " + std::to_string(old) + "->" + std::to_string(n));
    }
  }
}

TEST(ImageResample, MatchesPlainAlgorithmForThumbnailRatios) {
  struct Case {
    int width, height, newWidth, newHeight;
    const char* why;
  } cases[] = {
      {6000, 8, 64, 8, "the benchmark's width ratio, 93.75 source pixels per output"},
      {64, 4000, 64, 43, "the benchmark's height ratio"},
      {1024, 768, 64, 48, "two shrinking passes"},
      {40, 30, 64, 48, "two enlarging passes"},
      {1000, 20, 999, 21, "nearly equal sizes in both directions"},
      {4093, 3, 17, 3, "a prime ratio with long fractions"},
      {20000, 2, 3, 2, "runs of thousands of pixels"},
      {47, 3, 2, 3, "runs that end within a few bytes of the row's end"},
      {5120, 5, 2048, 5, "a web picture's width, 2.5 source pixels per output"},
      {7, 2880, 7, 1152, "a web picture's height, rows of 21 bytes: 16 at once, 4, then one by one"},
      {2048, 6, 1024, 6, "halving, each output two whole pixels"},
      {5, 2048, 5, 1024, "halving in height"},
      {2560, 2, 2048, 2, "1.25 source pixels per output"},
      {3088, 11, 2048, 11, "a ratio with long fractions"},
      {1300, 3, 200, 3, "6.5 per output: eight terms, the most the fixed-term shrink takes"},
      {1500, 3, 200, 3, "7.5 per output: nine terms, summed by runs"},
      {3, 1300, 3, 200, "eight terms in height"},
      {2048, 3, 1024, 3, "exactly halved: the plain mean of two pixels"},
      {5, 1152, 5, 576, "exactly halved in height"},
      {512, 3, 128, 3, "exactly quartered: the mean of four"},
      {7, 512, 7, 128, "exactly quartered in height"},
      {6, 6, 3, 3, "halved both ways, a pixel a row"},
  };
  uint32_t seed = 99;
  for (const Case& c : cases) {
    test::RefImage ref;
    auto image = Noise(c.width, c.height, seed++, &ref);
    image->ScaleWidth(c.newWidth);
    image->ScaleHeight(c.newHeight);
    ExpectSame(*image, test::RefScaleHeight(test::RefScaleWidth(ref, c.newWidth), c.newHeight), c.why);
  }
}

}  // namespace
}  // namespace fw
