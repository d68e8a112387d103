#include "image/bmp_reader.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "bmp_fixture.h"
#include "test_support.h"

namespace fw {
namespace {

using test::BmpParts;
using test::CountingTable;
using test::MakeBmp;
using Bytes = std::vector<uint8_t>;

// One bitmap and what decoding it must give. The expected pixels carry no row padding: one palette
// index per pixel below 16 bits, and R, G, B from 16 bits up.
struct DecodeCase {
  const char* why;
  BmpParts parts;
  Bytes pixels;  // expected image bytes, top row first
  // 0 for a full decode, 1 after an early end-of-bitmap code, 16 when the file runs out of pixel
  // bytes, 64 for an unknown compression, 128 at a delta code.
  int status;
};

// The BM header values that describe a small image; the pixel bytes follow the format's rules.
BmpParts Parts(int width, int height, int bits, int compression, Bytes pixels, int headerSize = 40) {
  BmpParts p;
  p.headerSize = headerSize;
  p.width = width;
  p.height = height;
  p.bits = bits;
  p.compression = compression;
  // A full table has 2^bits entries, of 3 bytes after a 12-byte core header and 4 otherwise, so 8
  // bits normally means 1024 bytes. Tests that need a shorter table or masks replace it
  // afterwards.
  if (bits < 16) p.table = CountingTable(1 << bits, headerSize == 12 ? 3 : 4);
  p.pixels = std::move(pixels);
  return p;
}

// Puts the red, green and blue masks, 4 bytes each and in that order, where the colour table would
// stand. The parts are taken by value, so the caller's copy keeps its table.
BmpParts WithMasks(BmpParts p, uint32_t r, uint32_t g, uint32_t b) {
  p.table.clear();
  for (uint32_t m : {r, g, b}) test::Le(&p.table, m, 4);
  return p;
}

TEST(ImageBmpReader, DecodesRows) {
  const DecodeCase cases[] = {
      {"24 bits, width 1: 3 pixel bytes and 1 pad byte per row, B G R stored as R G B",
       Parts(1, 2, 24, 0, {3, 2, 1, 0, 6, 5, 4, 0}),
       {4, 5, 6, 1, 2, 3},
       0},
      {"1 bit, width 9: 4 bytes per row, most significant bit first, pixel 8 from the second byte",
       Parts(9, 1, 1, 0, {0xB1, 0x80, 0, 0}),
       {1, 0, 1, 1, 0, 0, 0, 1, 1},
       0},
      {"4 bits, odd width: high nibble first", Parts(3, 1, 4, 0, {0x12, 0x30, 0, 0}), {1, 2, 3}, 0},
      {"core header with 3-byte colour table entries", Parts(2, 1, 1, 0, {0x40, 0, 0, 0}, 12), {0, 1}, 0},
      {"negative height reads top-down", Parts(2, -2, 8, 0, {1, 2, 0, 0, 3, 4, 0, 0}), {1, 2, 3, 4}, 0},
      {"RLE8 run 03 07 then end of line", Parts(3, 1, 8, 1, {0x03, 0x07, 0x00, 0x00}), {7, 7, 7}, 0},
      {"RLE8 absolute run 00 03 01 02 03 consumes the pad byte",
       Parts(3, 1, 8, 1, {0x00, 0x03, 1, 2, 3, 0x00, 0x00, 0x00}),
       {1, 2, 3},
       0},
      {"RLE8 end of bitmap: later rows keep the last decoded row",
       Parts(2, 3, 8, 1, {0x02, 0x05, 0x00, 0x00, 0x00, 0x01}),
       {5, 5, 5, 5, 5, 5},
       1},
      {"RLE8 delta stops decoding without reading its offsets",
       Parts(2, 2, 8, 1, {0x02, 0x05, 0x00, 0x00, 0x00, 0x02, 0x01, 0x01}),
       {5, 5, 5, 5},
       128},
      {"RLE4 run 04 AB alternates high and low nibble",
       Parts(4, 1, 4, 2, {0x04, 0xAB, 0x00, 0x00}),
       {10, 11, 10, 11},
       0},
      {"RLE4 absolute run of 5 pixels reads 3 bytes and a pad byte",
       Parts(5, 1, 4, 2, {0x00, 0x05, 0x12, 0x34, 0x50, 0x00, 0x00, 0x00}),
       {1, 2, 3, 4, 5},
       0},
      {"RLE8 run longer than the row is consumed, not stored",
       Parts(2, 1, 8, 1, {0xFF, 0x09, 0x00, 0x00}),
       {9, 9},
       0},
      {"RLE8 absolute run longer than the row",
       Parts(2, 1, 8, 1, {0x00, 0x04, 1, 2, 3, 4, 0x00, 0x00}),
       {1, 2},
       0},
      {"RLE4 run longer than the row", Parts(3, 1, 4, 2, {0xFF, 0x12, 0x00, 0x00}), {1, 2, 1}, 0},
      {"RLE8 file ending inside a code: the rest keeps the last row",
       Parts(3, 2, 8, 1, {0x03, 0x07, 0x00}),
       {7, 7, 7, 7, 7, 7},
       16},
      {"uncompressed file cut short", Parts(4, 2, 8, 0, {1, 2, 3, 4}), {1, 2, 3, 4, 1, 2, 3, 4}, 16},
      {"pixel data offset past the end of the file",
       [] {
         BmpParts p = Parts(2, 1, 8, 0, {});
         p.dataOffset = 5000;
         return p;
       }(),
       {0, 0},
       16},
      {"width 0 gives an empty image", Parts(0, 2, 8, 0, {}), {}, 0},
      {"unknown compression decodes nothing", Parts(2, 1, 8, 4, {1, 2, 0, 0}), {0, 0}, 64},
      {"16 bits without masks is 5-5-5",
       Parts(2, 1, 16, 0, {0x00, 0x7C, 0x10, 0x00}),
       {255, 0, 0, 0, 0, 132},
       0},
      {"16 bits with 5-6-5 bit-field masks",
       WithMasks(Parts(2, 1, 16, 3, {0xE0, 0x07, 0x41, 0x08}), 0xF800, 0x07E0, 0x001F),
       {0, 255, 0, 8, 8, 8},
       0},
      {"32 bits without masks is B G R and an unused byte", Parts(1, 1, 32, 0, {1, 2, 3, 99}), {3, 2, 1}, 0},
  };
  for (const DecodeCase& c : cases) {
    const Bytes file = MakeBmp(c.parts);
    BmpReader reader;
    auto image = reader.ReadMemory(file.data(), file.size());
    ASSERT_NE(image, nullptr) << c.why << ": reason " << static_cast<int>(reader.LastReason());
    const int channels = c.parts.bits >= 16 ? 3 : 1;
    const int height = c.parts.height < 0 ? -c.parts.height : c.parts.height;
    EXPECT_EQ(image->m_nWidth, c.parts.width) << c.why;
    EXPECT_EQ(image->m_nHeight, height) << c.why;
    EXPECT_EQ(image->m_nChannels, channels) << c.why;
    EXPECT_EQ(image->m_nBitsPerPixel, c.parts.bits >= 16 ? 24 : c.parts.bits) << c.why;
    EXPECT_EQ(Bytes(image->m_pBits.get(), image->m_pBits.get() + image->m_nSize), c.pixels) << c.why;
    EXPECT_EQ(reader.m_nStatus, c.status) << c.why;
    EXPECT_EQ(reader.LastReason(), BmpReader::Reason::kNone) << c.why;
  }
}

TEST(ImageBmpReader, RefusesBadHeaders) {
  using Reason = BmpReader::Reason;
  auto withHeaderSize = [](int size) {
    Bytes f = MakeBmp(Parts(2, 2, 24, 0, Bytes(16)));
    f[14] = static_cast<uint8_t>(size);
    return f;
  };
  auto cut = [](Bytes f, size_t size) {
    f.resize(size);
    return f;
  };
  const Bytes eightBit = MakeBmp(Parts(2, 1, 8, 0, {1, 2, 0, 0}));
  struct Case {
    const char* why;
    Bytes file;
    Reason reason;
  } cases[] = {
      {"empty file", {}, Reason::kFileHeader},
      {"13 bytes of file header", cut(eightBit, 13), Reason::kFileHeader},
      {"type is not BM",
       [&] {
         Bytes f = eightBit;
         f[1] = 'A';
         return f;
       }(),
       Reason::kBadHeader},
      {"108-byte header", withHeaderSize(108), Reason::kBadHeader},
      {"header size cut short", cut(eightBit, 16), Reason::kBadHeader},
      {"core header cut short", cut(MakeBmp(Parts(2, 1, 1, 0, {}, 12)), 20), Reason::kCoreHeader},
      {"information header cut short", cut(eightBit, 53), Reason::kInfoHeader},
      {"8-bit table needs 256 entries, whatever the file holds", MakeBmp([] {
         BmpParts p = Parts(2, 1, 8, 0, {1, 0, 0, 0});
         p.table = CountingTable(2);
         return p;
       }()),
       Reason::kColourTable},
      {"bit field masks cut short", cut(MakeBmp(WithMasks(Parts(1, 1, 16, 3, {}), 1, 2, 4)), 60),
       Reason::kColourTable},
      {"2 bits per pixel has no decoder", MakeBmp(Parts(2, 1, 2, 0, Bytes(4))), Reason::kUnsupported},
      {"0 bits per pixel", MakeBmp(Parts(2, 1, 0, 0, Bytes(4))), Reason::kUnsupported},
      {"16 bits with a core header", MakeBmp(Parts(2, 1, 16, 0, Bytes(4), 12)), Reason::kUnsupported},
      {"16 bits run-length encoded", MakeBmp(Parts(2, 1, 16, 1, Bytes(4))), Reason::kUnsupported},
      {"negative width", MakeBmp(Parts(-2, 1, 24, 0, Bytes(8))), Reason::kImpossibleSize},
      {"height INT_MIN cannot be negated", MakeBmp(Parts(1, INT_MIN, 24, 0, Bytes(4))),
       Reason::kImpossibleSize},
      {"2^31 bytes of pixels", MakeBmp(Parts(65536, 32768, 8, 0, Bytes(64))), Reason::kImpossibleSize},
      {"3 x 2^30 bytes overflow a 32-bit product", MakeBmp(Parts(65536, 16384, 24, 0, Bytes(64))),
       Reason::kImpossibleSize},
      {"2^31 - 1 empty rows would take minutes to walk", MakeBmp(Parts(0, INT_MAX, 8, 0, {})),
       Reason::kImpossibleSize},
      {"width x height x channels past 2^63", MakeBmp(Parts(INT_MAX, INT_MAX, 24, 0, {})),
       Reason::kImpossibleSize},
      {"no rows, but a row buffer of 2.7 GB", MakeBmp(Parts(905969671, 0, 16, 0, {})),
       Reason::kImpossibleSize},
      {"30000 x 30000 claimed by a 100-byte file", MakeBmp(Parts(30000, 30000, 8, 1, {0, 1})),
       Reason::kImpossibleSize},
  };
  for (const Case& c : cases) {
    BmpReader reader;
    EXPECT_EQ(reader.ReadMemory(c.file.data(), c.file.size()), nullptr) << c.why;
    EXPECT_EQ(reader.LastReason(), c.reason) << c.why;
  }
}

TEST(ImageBmpReader, ReadsAnRleFileThatEndsAtOnce) {
  // An encoder may end an all-background bitmap right away; the file is tiny but honest.
  const Bytes file = MakeBmp(Parts(640, 480, 8, 1, {0x00, 0x01}));
  // Two bytes of pixel data stand for 307200 pixels here, so a limit on dimensions that outgrow
  // the file must still let this ratio through.
  BmpReader reader;
  std::unique_ptr<RasterImage> image = reader.ReadMemory(file.data(), file.size());
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(image->m_nWidth, 640);
  EXPECT_EQ(image->m_nHeight, 480);
  EXPECT_EQ(reader.m_nStatus, 1);
}

TEST(ImageBmpReader, KeepsThePalette) {
  // Core header: 16 entries of B, G, R become R, G, B.
  const Bytes core = MakeBmp(Parts(1, 1, 4, 0, {0x50, 0, 0, 0}, 12));
  // One reader serves all three files below, so each read must replace the palette left by the one
  // before, and the 24-bit file must leave none.
  BmpReader reader;
  ASSERT_NE(reader.ReadMemory(core.data(), core.size()), nullptr);
  ASSERT_EQ(reader.PaletteEntries(), 16);
  for (int i = 0; i < 16; ++i) {
    // CountingTable stores entry i as B = i, G = i + 1, R = i + 2, so entry 5 must come out as 7,
    // 6, 5.
    EXPECT_EQ(reader.Palette()[3 * i], i + 2);
    EXPECT_EQ(reader.Palette()[3 * i + 1], i + 1);
    EXPECT_EQ(reader.Palette()[3 * i + 2], i);
  }

  // An 8-bit file declaring 2 colours: entries 2 to 255 are read from the bytes that follow the table.
  BmpParts p = Parts(4, 1, 8, 0, {2, 0, 0, 0});
  p.table = CountingTable(2);
  Bytes file = MakeBmp(p);
  // The reader wants 1024 table bytes: 8 come from the real entries, 4 from the pixels and 1012
  // from these zeros. Without them the read would fail with error 6.
  file.resize(file.size() + 1020, 0);
  ASSERT_NE(reader.ReadMemory(file.data(), file.size()), nullptr);
  ASSERT_EQ(reader.PaletteEntries(), 256);
  EXPECT_EQ(reader.Palette()[3 * 2], 0);  // entry 2 is the pixel bytes 2, 0, 0 as B, G, R
  EXPECT_EQ(reader.Palette()[3 * 2 + 2], 2);

  const Bytes colour = MakeBmp(Parts(1, 1, 24, 0, {1, 2, 3, 0}));
  ASSERT_NE(reader.ReadMemory(colour.data(), colour.size()), nullptr);
  EXPECT_EQ(reader.Palette(), nullptr);
  EXPECT_EQ(reader.PaletteEntries(), 0);
}

// biClrUsed and bfOffBits where the file states them: a short colour table, the pixels where the
// offset says; a file that states neither is read as before (the table as long as the bit count
// allows, the pixels after it).
TEST(ImageBmpReader, HonoursTheColoursUsedAndThePixelOffsetTheFileStates) {
  struct Case {
    const char* why;
    uint32_t coloursUsed;
    int tableEntries;    // written
    int64_t dataOffset;  // -1: straight after what was written
    int gap;             // bytes written between the table and the pixels
  } cases[] = {
      {"two colours used, two in the table", 2, 2, -1, 0},
      {"two colours used, the full table written, the offset past it", 2, 256, -1, 0},
      {"two colours used, pixels further on where the offset says", 2, 2, 14 + 40 + 8 + 6, 6},
      {"two colours used, no offset stated: the pixels follow the table", 2, 2, 0, 0},
      {"more colours used than 8 bits allow: the whole table", 300, 256, -1, 0},
      {"nothing stated: the whole table", 0, 256, -1, 0},
  };
  for (const Case& c : cases) {
    BmpParts p = Parts(4, 2, 8, 0, {});
    p.coloursUsed = c.coloursUsed;
    p.table = CountingTable(c.tableEntries);
    p.table.resize(p.table.size() + static_cast<size_t>(c.gap), 0xEE);
    p.dataOffset = c.dataOffset;
    p.pixels = {1, 0, 1, 0, 0, 1, 1, 0};  // bottom row first
    const Bytes file = MakeBmp(p);
    BmpReader reader;
    std::unique_ptr<RasterImage> image = reader.ReadMemory(file.data(), file.size());
    ASSERT_NE(image, nullptr) << c.why << ": reason " << static_cast<int>(reader.LastReason());
    EXPECT_EQ(Bytes(image->Row(0), image->Row(0) + 8), (Bytes{0, 1, 1, 0, 1, 0, 1, 0})) << c.why;
    EXPECT_EQ(reader.m_nStatus, BmpReader::kStatusFine) << c.why;
    ASSERT_EQ(reader.PaletteEntries(), 256) << c.why;
    EXPECT_EQ(reader.Palette()[3 * 1], 3) << c.why;  // entry 1 is (B, G, R) = (1, 2, 3)
    // Past the colours used the entries are black, whatever bytes follow.
    EXPECT_EQ(reader.Palette()[3 * 200 + 2], c.coloursUsed == 2 ? 0 : 200) << c.why;
  }
}

// What a person is told: one sentence per cause, the system's words for a file that does not open.
TEST(ImageBmpReader, FailuresSayWhyInWords) {
  test::TempDir dir;
  struct Case {
    const char* why;
    Bytes file;
    const char* words;
  } cases[] = {
      {"empty file", {}, "The file is too short for a bitmap"},
      {"header size of a later version",
       [] {
         Bytes f = MakeBmp(Parts(2, 2, 24, 0, Bytes(16)));
         f[14] = 108;
         return f;
       }(),
       "Not a bitmap file"},
      {"2 bits per pixel", MakeBmp(Parts(2, 1, 2, 0, Bytes(4))),
       "The bitmap's bit count or compression is not supported"},
      {"negative width", MakeBmp(Parts(-2, 1, 24, 0, Bytes(8))), "The bitmap's size is impossible"},
  };
  for (const Case& c : cases) {
    BmpReader reader;
    std::string error;
    EXPECT_EQ(reader.ReadMemory(c.file.data(), c.file.size(), &error), nullptr) << c.why;
    EXPECT_EQ(error, c.words) << c.why;
  }
  BmpReader reader;
  std::string error;
  EXPECT_EQ(reader.Read(dir / "missing.bmp", &error), nullptr);
  EXPECT_EQ(error, "No such file or directory");
  test::WriteBytes(dir / "a.bmp", MakeBmp(Parts(1, 1, 24, 0, {1, 2, 3, 0})));
  error = "untouched";
  EXPECT_NE(reader.Read(dir / "a.bmp", &error), nullptr);
  EXPECT_EQ(error, "untouched");
}

TEST(ImageBmpReader, ReadsFiles) {
  test::TempDir dir;
  BmpReader reader;
  EXPECT_EQ(reader.Read(dir / "missing.bmp"), nullptr);
  EXPECT_EQ(reader.LastReason(), BmpReader::Reason::kCannotOpen);

  test::WriteBytes(dir / "a.bmp", MakeBmp(Parts(1, 1, 24, 0, {1, 2, 3, 0})));
  auto image = reader.Read(dir / "a.bmp");
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(Bytes(image->m_pBits.get(), image->m_pBits.get() + 3), (Bytes{3, 2, 1}));

  // A truncated file behaves as it does in memory, pixel offset past the end included.
  BmpParts p = Parts(2, 2, 8, 0, {1, 2, 0, 0});
  test::WriteBytes(dir / "cut.bmp", MakeBmp(p));
  image = reader.Read(dir / "cut.bmp");
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(reader.m_nStatus, 16);
  EXPECT_EQ(Bytes(image->m_pBits.get(), image->m_pBits.get() + 4), (Bytes{1, 2, 1, 2}));
}

// Every truncation and many single-byte changes of valid files must decode or fail cleanly.
TEST(ImageBmpReader, SurvivesMutatedFiles) {
  const std::vector<Bytes> seeds = {
      MakeBmp(Parts(3, 2, 1, 0, {0xA0, 0, 0, 0, 0x60, 0, 0, 0})),
      MakeBmp(Parts(3, 2, 4, 2, {0x03, 0x12, 0x00, 0x00, 0x00, 0x03, 0x12, 0x30, 0x00, 0x01})),
      MakeBmp(Parts(5, 2, 8, 1, {0x02, 0x05, 0x00, 0x03, 1, 2, 3, 0x00, 0x00, 0x00, 0x05, 0x09, 0x00, 0x01})),
      MakeBmp(Parts(2, 2, 24, 0, Bytes(16, 0x80))),
      MakeBmp(Parts(2, 1, 16, 0, {0x00, 0x7C, 0x10, 0x00})),
      MakeBmp(Parts(2, 1, 8, 0, {1, 2, 0, 0}, 12)),
  };
  for (const Bytes& seed : seeds) {
    // Runs from the empty file to the whole seed. The result is ignored: the point is that the
    // reader returns at all.
    for (size_t size = 0; size <= seed.size(); ++size) {
      BmpReader reader;
      reader.ReadMemory(seed.data(), size);
    }
    for (size_t i = 0; i < seed.size(); ++i) {
      // The values push a byte to its extremes or flip its top bit; in the highest byte of a
      // width, 0x80 makes it negative and 0x7F brings it close to 2^31.
      for (uint8_t v : {uint8_t{0x00}, uint8_t{0xFF}, uint8_t{0x7F}, static_cast<uint8_t>(seed[i] ^ 0x80)}) {
        Bytes mutated = seed;
        mutated[i] = v;
        BmpReader reader;
        auto image = reader.ReadMemory(mutated.data(), mutated.size());
        // Refusal is a valid outcome, but an image that is returned must have a size that agrees
        // with its dimensions.
        if (image) {
          EXPECT_EQ(image->m_nSize, image->m_nWidth * image->m_nHeight * image->m_nChannels);
        }
      }
    }
  }
}

}  // namespace
}  // namespace fw
