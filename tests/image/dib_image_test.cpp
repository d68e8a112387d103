/*
 * Builds device-independent bitmaps in memory (header, colour table, then padded rows, bottom row
 * first) and passes them to DibImage through global memory handles. Attach checks a block against
 * its actual size, and ToRasterImage then turns it into top-down RGB, or into indexes plus an R,
 * G, B palette. Tests free the blocks they keep themselves but not those given to Attach, whether
 * it accepts them or not. The last test covers the handle functions on which the others rest.
 */
#include "image/dib_image.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace fw {
namespace {

using Bytes = std::vector<uint8_t>;

// Keeps the low 16 bits, low byte first.
void Put16(Bytes& b, int v) {
  b.push_back(static_cast<uint8_t>(v));
  b.push_back(static_cast<uint8_t>(v >> 8));
}
// The low half goes first. A negative height keeps its two's complement form: -2 becomes FE FF FF
// FF.
void Put32(Bytes& b, int64_t v) {
  Put16(b, static_cast<int>(v & 0xffff));
  Put16(b, static_cast<int>(v >> 16 & 0xffff));
}

// A 40-byte header; the colour table and rows are appended by the caller.
Bytes InfoHeader(int width, int height, int bits, int clrUsed = 0, int compression = 0) {
  Bytes b;
  Put32(b, 40);
  Put32(b, width);
  Put32(b, height);
  Put16(b, 1);
  Put16(b, bits);
  Put32(b, compression);
  // Image size and the two resolutions stay 0. The colours-used field follows them at byte 32, and
  // 0 there stands for the full table of the depth.
  for (int i = 0; i < 3; ++i) Put32(b, 0);
  Put32(b, clrUsed);
  Put32(b, 0);
  return b;
}

// The older 12-byte header has 16-bit sides and no compression or colours-used field; its colour
// table entries take 3 bytes instead of 4.
Bytes CoreHeader(int width, int height, int bits) {
  Bytes b;
  Put32(b, 12);
  Put16(b, width);
  Put16(b, height);
  Put16(b, 1);
  Put16(b, bits);
  return b;
}

// The block is exactly as long as the bytes, which the tests of truncated input depend on. An
// empty vector skips the copy, and the caller owns the handle until it passes it on.
GlobalHandle ToHandle(const Bytes& bytes) {
  GlobalHandle h = GlobalAlloc(bytes.size());
  if (!bytes.empty()) std::memcpy(GlobalLock(h), bytes.data(), bytes.size());
  GlobalUnlock(h);
  return h;
}

// n must not exceed the size of b.
Bytes Prefix(const Bytes& b, std::size_t n) { return Bytes(b.begin(), b.begin() + n); }

// The first argument is taken by value, so the caller's header or table stays unchanged.
Bytes Append(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

Bytes Pixels(const RasterImage& image) {
  return Bytes(image.m_pBits.get(), image.m_pBits.get() + image.m_nSize);
}

// A 2 x 2 8-bit DIB with a grey ramp of 4 entries (clrUsed 4): rows bottom first [0 1] [2 3].
Bytes Grey8() {
  // The whole block is 40 + 4 x 4 + 2 x 4 = 64 bytes, with greys 0, 80, 160 and 240.
  Bytes b = InfoHeader(2, 2, 8, 4);
  for (int i = 0; i < 4; ++i) b.insert(b.end(), {uint8_t(i * 80), uint8_t(i * 80), uint8_t(i * 80), 0});
  return Append(b, {0, 1, 0, 0, 2, 3, 0, 0});
}

TEST(ImageDib, TwentyFourBitsFlipToTopDownRgb) {
  const Bytes dib = Append(InfoHeader(2, 2, 24), {1, 2, 3, 4, 5, 6, 0, 0, 7, 8, 9, 10, 11, 12, 0, 0});
  DibImage image;
  ASSERT_TRUE(image.Attach(ToHandle(dib)));
  EXPECT_EQ(image.m_nStride, 8);
  // The 99 is a marker: it would disappear if the conversion cleared or filled the palette.
  std::vector<uint8_t> palette{99};
  auto raster = image.ToRasterImage(&palette, true);
  ASSERT_TRUE(raster);
  EXPECT_EQ(raster->m_nBitsPerPixel, 24);
  EXPECT_EQ(Pixels(*raster), (Bytes{9, 8, 7, 12, 11, 10, 3, 2, 1, 6, 5, 4}));
  EXPECT_EQ(palette, Bytes{99});  // no palette for 24 bits
  // Without the flip the rows stay in stored order, but B, G, R still becomes R, G, B. This second
  // conversion also shows that the first left the DIB intact.
  auto unflipped = image.ToRasterImage(nullptr, false);
  EXPECT_EQ(Pixels(*unflipped), (Bytes{3, 2, 1, 6, 5, 4, 9, 8, 7, 12, 11, 10}));
}

TEST(ImageDib, ColoursUsedSetsThePaletteSize) {
  // Sixteen colours used make a table of 64 bytes, so the pixel lies at 40 + 64 = 104. Assuming
  // 256 entries would put it far beyond the end of the block.
  Bytes dib = InfoHeader(1, 1, 8, 16);
  for (int i = 0; i < 16; ++i) dib.insert(dib.end(), {uint8_t(i), uint8_t(2 * i), uint8_t(3 * i), 0});
  dib = Append(dib, {15, 0, 0, 0});
  DibImage image;
  ASSERT_TRUE(image.Attach(ToHandle(dib)));
  std::vector<uint8_t> palette;
  auto raster = image.ToRasterImage(&palette, true);
  ASSERT_TRUE(raster);
  EXPECT_EQ(raster->m_nChannels, 1);
  EXPECT_EQ(raster->m_pBits[0], 15);
  ASSERT_EQ(palette.size(), 48u);
  EXPECT_EQ((Bytes{palette[45], palette[46], palette[47]}), (Bytes{45, 30, 15}));  // R, G, B
}

TEST(ImageDib, CoreHeaderFourBitsHasItsBitsAfterA48ByteTable) {
  Bytes dib = CoreHeader(3, 1, 4);
  // Table entry 2 is B, G, R = 2, 0, 253, so pixel value 2 becomes 253, 0, 2 once the indexes are
  // expanded to colour.
  for (int i = 0; i < 16; ++i) dib.insert(dib.end(), {uint8_t(i), 0, uint8_t(255 - i)});  // B, G, R
  ASSERT_EQ(dib.size(), 60u);
  dib = Append(dib, {0x2f, 0x10, 0, 0});  // pixels 2, 15, 1
  DibImage image;
  ASSERT_TRUE(image.Attach(ToHandle(dib)));
  std::vector<uint8_t> palette;
  auto raster = image.ToRasterImage(&palette, true);
  ASSERT_TRUE(raster);
  EXPECT_EQ(Pixels(*raster), (Bytes{2, 15, 1}));
  EXPECT_EQ(palette.size(), 48u);
  EXPECT_EQ(Pixels(*RasterImage::FromIndexed(*raster, palette.data(), 16)),
            (Bytes{253, 0, 2, 240, 0, 15, 254, 0, 1}));
}

TEST(ImageDib, LineArtUnpacksMostSignificantBitFirst) {
  Bytes dib = InfoHeader(10, 1, 1);
  dib = Append(dib, {255, 255, 255, 0, 0, 0, 0, 0});  // white, black
  // 0xa5 is 10100101 and gives eight pixels; the top two bits of 0x80 give the last two, and its
  // other six bits are ignored.
  dib = Append(dib, {0xa5, 0x80, 0, 0});
  DibImage image;
  ASSERT_TRUE(image.Attach(ToHandle(dib)));
  std::vector<uint8_t> palette;
  auto raster = image.ToRasterImage(&palette, true);
  EXPECT_EQ(Pixels(*raster), (Bytes{1, 0, 1, 0, 0, 1, 0, 1, 1, 0}));
  EXPECT_EQ(palette, (Bytes{255, 255, 255, 0, 0, 0}));
}

TEST(ImageDib, PaletteOfADibWithoutTableIsNoneAndTheDibStaysUsable) {
  const Bytes dib = Append(InfoHeader(1, 1, 24), {1, 2, 3, 0});
  DibImage image;
  ASSERT_TRUE(image.Attach(ToHandle(dib)));
  // Asking for a palette that does not exist must not free or detach the block, which is converted
  // again below.
  EXPECT_EQ(DibImage::CreateDibPalette(image.m_hDib), nullptr);
  ASSERT_NE(image.m_hDib, nullptr);
  EXPECT_EQ(Pixels(*image.ToRasterImage(nullptr, true)), (Bytes{3, 2, 1}));
}

TEST(ImageDib, SixteenAndThirtyTwoBitsConvertDirectly) {
  // The words are 0x7c1f, with all red and blue bits set, and 0x03e0, with all green bits set. A
  // 5-bit 31 widens to 255, giving 255, 0, 255 and 0, 255, 0.
  const Bytes dib16 = Append(InfoHeader(2, 1, 16), {0x1f, 0x7c, 0xe0, 0x03});  // red 31, green 31
  const Bytes dib32 = Append(InfoHeader(1, 1, 32), {7, 8, 9, 0});
  DibImage image;
  ASSERT_TRUE(image.Attach(ToHandle(dib16)));
  auto raster = image.ToRasterImage(nullptr, true);
  EXPECT_EQ(raster->m_nBitsPerPixel, 24);
  EXPECT_EQ(Pixels(*raster), (Bytes{255, 0, 255, 0, 255, 0}));
  // Attaching again replaces the 16-bit block. The fourth byte of a 32-bit pixel is dropped.
  ASSERT_TRUE(image.Attach(ToHandle(dib32)));
  EXPECT_EQ(Pixels(*image.ToRasterImage(nullptr, true)), (Bytes{9, 8, 7}));
}

TEST(ImageDib, AttachRefusesWhatItCannotRead) {
  struct Case {
    Bytes dib;
    const char* why;
  } cases[] = {
      {{}, "empty block"},
      {Prefix(InfoHeader(2, 2, 24), 30), "header cut short"},
      {InfoHeader(2, 2, 24), "rows missing"},
      {Append(InfoHeader(2, -2, 24), Bytes(16)), "top-down"},
      {Append(InfoHeader(0, 2, 24), Bytes(16)), "no width"},
      {Append(InfoHeader(1, 1, 8, 0, 1), Bytes(1024 + 4)), "compressed"},
      {Append(InfoHeader(1, 1, 8, 1 << 20), Bytes(1024 + 4)), "colours used beyond reason"},
      {Append(InfoHeader(1, 1, 8), Bytes(100)), "colour table cut short"},
      {Append(InfoHeader(1, 1, 2), Bytes(100)), "2 bits"},
      {Append(InfoHeader(60000, 60000, 24), Bytes(16)), "size beyond the block and the image limit"},
      // Found by the fuzzer: width x height x 3 passes 2^63, so a wrapped product passed as small.
      {Append(InfoHeader(0x78000007, 0x7e030010, 24), Bytes(16)), "sides whose product overflows"},
  };
  for (const Case& c : cases) {
    // After a refusal the object holds no handle, so a conversion returns null instead of reading
    // the rejected block.
    DibImage image;
    EXPECT_FALSE(image.Attach(ToHandle(c.dib))) << c.why;
    EXPECT_EQ(image.m_hDib, nullptr) << c.why;
    EXPECT_EQ(image.ToRasterImage(nullptr, true), nullptr) << c.why;
  }
  DibImage image;
  EXPECT_FALSE(image.Attach(nullptr));
}

TEST(ImageDib, EveryTruncationIsRefusedOrReadSafely) {
  const Bytes whole = Grey8();
  // The loop includes the full length, the one case that must attach. Lengths 62 and 63 lack just
  // padding of the last row and are still refused.
  for (std::size_t n = 0; n <= whole.size(); ++n) {
    DibImage image;
    const bool attached = image.Attach(ToHandle(Prefix(whole, n)));
    EXPECT_EQ(attached, n == whole.size()) << n;
    std::vector<uint8_t> palette;
    image.ToRasterImage(&palette, true);
    // A new block is needed because Attach was given the first. CreateDibPalette leaves this one
    // with the caller, who frees it.
    GlobalHandle h = ToHandle(Prefix(whole, n));
    DibImage::CreateDibPalette(h);
    GlobalFree(h);
  }
}

TEST(ImageDib, AllocateDibSizesTheBlockForItsRows) {
  DibImage::BitmapInfoHeader header;
  header.biWidth = 5;
  header.biHeight = 3;
  header.biBitCount = 8;
  GlobalHandle dib = DibImage::AllocateDib(header);
  ASSERT_NE(dib, nullptr);
  // With no colour count set, 8 bits gets 256 entries; a row of 5 pixels is padded to 8 bytes, so
  // the total is 40 + 1024 + 24 = 1088.
  EXPECT_EQ(GlobalSize(dib), 40u + 256 * 4 + 8 * 3);
  const uint8_t* p = static_cast<uint8_t*>(GlobalLock(dib));
  EXPECT_EQ(p[20], 24);  // biSizeImage filled in
  GlobalUnlock(dib);
  GlobalFree(dib);
}

TEST(BaseGlobalMemory, HandlesSurviveReallocationAndRefuseWhileLocked) {
  GlobalHandle h = GlobalAlloc(4);
  ASSERT_NE(h, nullptr);
  auto* p = static_cast<uint8_t*>(GlobalLock(h));
  EXPECT_EQ((Bytes{p[0], p[1], p[2], p[3]}), Bytes(4));  // zero-initialised
  p[0] = 7;
  // A locked block cannot be resized, since that could move the memory under p. The refusal leaves
  // the block and its contents in place.
  EXPECT_EQ(GlobalReAlloc(h, 100), nullptr);  // locked
  EXPECT_TRUE(GlobalUnlock(h));
  EXPECT_FALSE(GlobalUnlock(h));
  // The handle stays the same while the memory may move, so the pointer has to be fetched again
  // with GlobalLock. Old bytes are kept and the added ones are zero.
  EXPECT_EQ(GlobalReAlloc(h, 100), h);
  EXPECT_EQ(GlobalSize(h), 100u);
  p = static_cast<uint8_t*>(GlobalLock(h));
  EXPECT_EQ(p[0], 7);
  EXPECT_EQ(p[99], 0);
  GlobalUnlock(h);
  EXPECT_EQ(GlobalFree(h), nullptr);
  // Neither value came from GlobalAlloc. The address 16 is not readable memory, so a handle has to
  // be recognised before anything is read through it.
  int notABlock[8] = {};
  EXPECT_EQ(GlobalLock(notABlock), nullptr);
  EXPECT_EQ(GlobalLock(reinterpret_cast<GlobalHandle>(16)), nullptr);
  EXPECT_EQ(GlobalSize(nullptr), 0u);
}

}  // namespace
}  // namespace fw
