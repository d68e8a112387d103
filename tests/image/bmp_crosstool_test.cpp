// Bitmaps written by ImageMagick must decode to the pixels ImageMagick itself decodes from them. Skipped
// where `convert` is not installed.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "image/bmp_reader.h"
#include "test_support.h"

namespace fw {
namespace {

using Bytes = std::vector<uint8_t>;

bool HaveConvert() { return std::system("command -v convert >/dev/null 2>&1") == 0; }

Bytes RunForOutput(const std::string& command) {
  Bytes out;
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return out;
  uint8_t buffer[4096];
  size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) out.insert(out.end(), buffer, buffer + n);
  pclose(pipe);
  return out;
}

TEST(ImageBmpCrossTool, DecodesLikeImageMagick) {
  if (!HaveConvert()) GTEST_SKIP() << "ImageMagick's convert is not installed";
  // What ImageMagick 6 writes as BMP3: 1, 4, 8 and 24 bits uncompressed, RLE8, and 16 bits with bit-field
  // masks. It writes no RLE4 (asked for RLE with 16 colours it writes RLE8).
  struct Case {
    const char* name;
    const char* args;
    int bits;
    int compression;
  } cases[] = {
      {"1 bit", "-size 13x7 gradient: -colors 2 -type palette -compress None", 1, 0},
      {"4 bits, odd width", "-size 13x7 gradient:red-blue -colors 16 -type palette -compress None", 4, 0},
      {"8 bits", "-size 23x30 gradient:red-blue -colors 200 -type palette -compress None", 8, 0},
      {"24 bits, width not a multiple of 4", "-size 13x7 gradient:red-blue -type truecolor", 24, 0},
      {"RLE8", "-size 23x30 gradient:red-blue -colors 200 -type palette -compress RLE", 8, 1},
      {"RLE8 with long runs",
       "-size 61x5 xc:navy -fill yellow -draw 'point 30,2' -type palette -compress RLE", 8, 1},
      {"16 bits, 5-6-5 masks", "-size 13x7 gradient:red-blue -define bmp:subtype=RGB565", 16, 3},
      {"16 bits, 5-5-5 masks", "-size 13x7 gradient:red-blue -define bmp:subtype=RGB555", 16, 3},
  };
  test::TempDir dir;
  for (const Case& c : cases) {
    const std::string path = dir / "x.bmp";
    ASSERT_EQ(std::system(("convert " + std::string(c.args) + " BMP3:" + path).c_str()), 0) << c.name;
    const Bytes expected = RunForOutput("convert " + path + " -depth 8 rgb:-");

    BmpReader reader;
    auto image = reader.Read(path);
    ASSERT_NE(image, nullptr) << c.name << ": reason " << static_cast<int>(reader.LastReason());
    EXPECT_EQ(reader.m_nBitCount, c.bits) << c.name;
    EXPECT_EQ(reader.m_nCompression, c.compression) << c.name;
    EXPECT_EQ(reader.m_nStatus, 0) << c.name;  // the end-of-bitmap code follows the last row and is not read
    if (image->m_nChannels == 1)
      image = RasterImage::FromIndexed(*image, reader.Palette(), reader.PaletteEntries());
    ASSERT_EQ(static_cast<size_t>(image->m_nSize), expected.size()) << c.name;
    EXPECT_EQ(Bytes(image->m_pBits.get(), image->m_pBits.get() + image->m_nSize), expected) << c.name;
  }
}

}  // namespace
}  // namespace fw
