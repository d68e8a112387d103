#include "image/bmp_writer.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "image/bmp_reader.h"
#include "test_support.h"

namespace fw {
namespace {

using Bytes = std::vector<uint8_t>;

// The pixels must be width x height x channels bytes with no row padding, such as 2 x 2 x 3 = 12.
// The depth is passed separately from the channels, which lets a test pair one channel with 24
// bits.
std::unique_ptr<RasterImage> MakeImage(int width, int height, int channels, int bits, const Bytes& pixels) {
  auto image = std::make_unique<RasterImage>();
  image->Allocate(width, height, channels, bits);
  image->SetBytes(pixels.data(), 0, static_cast<int>(pixels.size()));
  return image;
}

// Little-endian read. The top byte is cast before its shift because a value of 128 or more shifted
// by 24 would not fit a signed int.
uint32_t U32(const Bytes& b, size_t at) {
  return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<uint32_t>(b[at + 3]) << 24;
}

TEST(ImageBmpWriter, Writes24BitFileOf70Bytes) {
  // Top row (1,2,3) (4,5,6); bottom row (7,8,9) (10,11,12).
  auto image = MakeImage(2, 2, 3, 24, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12});
  Bytes file;
  BmpWriter writer;
  ASSERT_TRUE(writer.WriteMemory(*image, nullptr, &file));
  const Bytes expected = {
      'B', 'M', 70, 0,  0,  0,  0, 0, 0, 0, 54, 0, 0, 0,  // file header
      40,  0,   0,  0,  2,  0,  0, 0, 2, 0, 0,  0, 1, 0, 24, 0,
      0,   0,   0,  0,  16, 0,  0, 0,                            // size .. image size
      0,   0,   0,  0,  0,  0,  0, 0, 0, 0, 0,  0, 0, 0, 0,  0,  // resolutions and colour counts
      9,   8,   7,  12, 11, 10, 0, 0,                            // bottom row first, B G R, 2 pad bytes
      3,   2,   1,  6,  5,  4,  0, 0,
  };
  EXPECT_EQ(file, expected);
}

TEST(ImageBmpWriter, EncodesIndexedRows) {
  Bytes palette(256 * 3);
  for (size_t i = 0; i < palette.size(); ++i) palette[i] = static_cast<uint8_t>(i * 7);
  struct Case {
    const char* why;
    int width, bits;
    Bytes pixels;  // one row
    const uint8_t* palette;
    Bytes row;           // expected file row with padding
    Bytes firstEntries;  // expected first 2 colour table entries, B G R 0
  } cases[] = {
      {"4 bits, width 3: 2 pixel bytes, then 2 pad bytes of value 1",
       3,
       4,
       {1, 2, 3},
       palette.data(),
       {0x12, 0x30, 1, 1},
       {14, 7, 0, 0, 35, 28, 21, 0}},
      {"1 bit: any non-zero byte sets its bit; the table is always black and white",
       10,
       1,
       {1, 0, 0, 0, 0, 0, 0, 5, 1, 1},
       palette.data(),
       {0x81, 0xC0, 0, 0},
       {0, 0, 0, 0, 255, 255, 255, 0}},
      {"8 bits without a palette get a grey ramp",
       2,
       8,
       {0, 255},
       nullptr,
       {0, 255, 0, 0},
       {0, 0, 0, 0, 1, 1, 1, 0}},
      {"4 bits without a palette: 16 grey levels",
       1,
       4,
       {15},
       nullptr,
       {0xF0, 1, 1, 1},
       {0, 0, 0, 0, 17, 17, 17, 0}},
  };
  for (const Case& c : cases) {
    auto image = MakeImage(c.width, 1, 1, c.bits, c.pixels);
    Bytes file;
    BmpWriter writer;
    ASSERT_TRUE(writer.WriteMemory(*image, c.palette, &file)) << c.why;
    const size_t offset = 54 + 4 * (size_t{1} << c.bits);
    ASSERT_EQ(file.size(), offset + c.row.size()) << c.why;
    EXPECT_EQ(U32(file, 10), offset) << c.why;
    EXPECT_EQ(U32(file, 2), file.size()) << c.why;
    EXPECT_EQ(Bytes(file.begin() + 54, file.begin() + 62), c.firstEntries) << c.why;
    EXPECT_EQ(Bytes(file.begin() + static_cast<long>(offset), file.end()), c.row) << c.why;
  }
}

TEST(ImageBmpWriter, OtherDepthsGetHeadersOnly) {
  auto image = MakeImage(2, 2, 4, 32, Bytes(16, 9));  // a four-component JPEG decode
  Bytes file;
  BmpWriter writer;
  EXPECT_TRUE(writer.WriteMemory(*image, nullptr, &file));
  EXPECT_EQ(file.size(), 54u);
}

TEST(ImageBmpWriter, RefusesBuffersThatDoNotMatchTheDepth) {
  // A 24-bit image with one byte per pixel would make the encoder read past the buffer.
  auto image = MakeImage(4, 4, 1, 24, Bytes(16));
  Bytes file;
  BmpWriter writer;
  std::string error;
  EXPECT_FALSE(writer.WriteMemory(*image, nullptr, &file, &error));
  EXPECT_EQ(error, "The image's pixels do not fill its size at its depth");
}

TEST(ImageBmpWriter, ReportsFailedFiles) {
  test::TempDir dir;
  auto image = MakeImage(2, 2, 3, 24, Bytes(12));
  BmpWriter writer;
  std::string error;
  EXPECT_FALSE(writer.Write(*image, nullptr, dir / "no/such/dir/a.bmp", &error));
  EXPECT_EQ(error, "Unable to write file " + dir / "no/such/dir/a.bmp");
  // With no rows to write, the failure must still be noticed.
  auto empty = MakeImage(2, 0, 3, 24, {});
  BmpWriter second;
  EXPECT_FALSE(second.Write(*empty, nullptr, dir / "no/such/dir/b.bmp", &error));
  EXPECT_EQ(error, "Unable to write file " + dir / "no/such/dir/b.bmp");

  error = "untouched";
  EXPECT_TRUE(writer.Write(*image, nullptr, dir / "a.bmp", &error));
  EXPECT_EQ(error, "untouched");
  EXPECT_EQ(test::ReadBytes(dir / "a.bmp").size(), 70u);
}

// Write then read back every depth over small widths, where the padding rules differ.
TEST(ImageBmpWriter, RoundTripsThroughTheReader) {
  std::mt19937 random(7);
  for (int bits : {1, 4, 8, 24}) {
    const int channels = bits == 24 ? 3 : 1;
    const int levels = bits == 24 ? 256 : 1 << bits;
    Bytes palette(static_cast<size_t>(levels) * 3);
    for (uint8_t& b : palette) b = static_cast<uint8_t>(random());
    for (int width = 1; width <= 9; ++width) {
      for (int height = 1; height <= 3; ++height) {
        Bytes pixels(static_cast<size_t>(width * height * channels));
        for (uint8_t& p : pixels) p = static_cast<uint8_t>(random() % levels);
        auto image = MakeImage(width, height, channels, bits, pixels);
        Bytes file;
        BmpWriter writer;
        ASSERT_TRUE(writer.WriteMemory(*image, palette.data(), &file));
        BmpReader reader;
        auto back = reader.ReadMemory(file.data(), file.size());
        const std::string what =
            std::to_string(bits) + " bits " + std::to_string(width) + "x" + std::to_string(height);
        ASSERT_NE(back, nullptr) << what;
        EXPECT_EQ(reader.m_nStatus, 0) << what;
        EXPECT_EQ(back->m_nBitsPerPixel, bits) << what;
        EXPECT_EQ(Bytes(back->m_pBits.get(), back->m_pBits.get() + back->m_nSize), pixels) << what;
        if (bits == 4 || bits == 8) {
          EXPECT_EQ(Bytes(reader.Palette(), reader.Palette() + palette.size()), palette) << what;
        }
      }
    }
  }
}

}  // namespace
}  // namespace fw
