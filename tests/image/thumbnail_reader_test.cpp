#include "image/thumbnail_reader.h"

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "image/exif_orientation.h"
#include "image/jpeg_error.h"  // and jpeglib.h
#include "image/jpeg_reader.h"
#include "jpeg_fixture.h"
#include "test_support.h"

namespace fw {
namespace {

using Bytes = std::vector<uint8_t>;

// The layouts Encode can write. kCmykAdobe and kCmykPlain store the same samples and differ only
// in the Adobe marker, which decides whether the reader takes them as inverted ink.
enum class Kind { kBaseline, kProgressive, kGrey, kCmykAdobe, kCmykPlain, kYcck };

// An APP1 payload holding only an Orientation tag, in either byte order.
Bytes ExifWithOrientation(int orientation, bool bigEndian) {
  // TIFF offsets count from the byte order mark, not from these six bytes, so the 8 written below
  // points just behind the header.
  Bytes b = {'E', 'x', 'i', 'f', 0, 0};
  auto u16 = [&](int v) {
    if (bigEndian)
      b.insert(b.end(), {uint8_t(v >> 8), uint8_t(v)});
    else
      b.insert(b.end(), {uint8_t(v), uint8_t(v >> 8)});
  };
  // Only the order of the two halves changes here, since u16 already orders the bytes: 8 becomes
  // 00 00 00 08 or 08 00 00 00.
  auto u32 = [&](uint32_t v) {
    if (bigEndian) {
      u16(int(v >> 16));
      u16(int(v & 0xFFFF));
    } else {
      u16(int(v & 0xFFFF));
      u16(int(v >> 16));
    }
  };
  b.insert(b.end(),
           bigEndian ? std::initializer_list<uint8_t>{'M', 'M'} : std::initializer_list<uint8_t>{'I', 'I'});
  u16(42);
  u32(8);  // the first directory follows the TIFF header
  u16(1);  // one entry
  u16(0x0112);
  u16(3);  // SHORT
  u32(1);
  // A SHORT fills the first two bytes of the value field in both byte orders, so the padding comes
  // after it: orientation 6 is 00 06 00 00 big-endian and 06 00 00 00 little-endian.
  u16(orientation);
  u16(0);  // padding of the 4-byte value field
  u32(0);  // no next directory
  return b;
}

// A JPEG made with libjpeg directly: a pattern with a bright block at the top left, so that a turn shows.
Bytes Encode(int width, int height, Kind kind, int orientation) {
  jpeg_compress_struct cinfo;
  jpeg_error_mgr err;
  // The error handler must be set before jpeg_create_compress, which can already report errors
  // through it.
  cinfo.err = jpeg_std_error(&err);
  jpeg_create_compress(&cinfo);
  // A null buffer with size 0 makes jpeg_mem_dest allocate the memory itself and grow it as
  // needed. The pointer and size are final only after jpeg_finish_compress.
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&cinfo, &buffer, &size);
  const bool cmyk = kind == Kind::kCmykAdobe || kind == Kind::kCmykPlain || kind == Kind::kYcck;
  const int components = kind == Kind::kGrey ? 1 : cmyk ? 4 : 3;
  cinfo.image_width = static_cast<JDIMENSION>(width);
  cinfo.image_height = static_cast<JDIMENSION>(height);
  cinfo.input_components = components;
  cinfo.in_color_space = kind == Kind::kGrey ? JCS_GRAYSCALE : cmyk ? JCS_CMYK : JCS_RGB;
  // The defaults are derived from in_color_space, so that has to be set before this call, and the
  // overrides for quality, progression, YCCK and the marker have to come after it or they would be
  // lost.
  jpeg_set_defaults(&cinfo);
  jpeg_set_quality(&cinfo, 95, TRUE);
  if (kind == Kind::kProgressive) jpeg_simple_progression(&cinfo);
  if (kind == Kind::kYcck) jpeg_set_colorspace(&cinfo, JCS_YCCK);
  if (kind == Kind::kCmykPlain) cinfo.write_Adobe_marker = FALSE;
  jpeg_start_compress(&cinfo, TRUE);
  // Orientation 0 means no EXIF block at all. Even values are written big-endian and odd ones
  // little-endian, so a run over 1 to 8 reads both byte orders. The marker has to go between
  // jpeg_start_compress and the first scanline.
  if (orientation != 0) {
    const Bytes exif = ExifWithOrientation(orientation, orientation % 2 == 0);
    jpeg_write_marker(&cinfo, JPEG_APP0 + 1, exif.data(), static_cast<unsigned int>(exif.size()));
  }
  Bytes row(static_cast<size_t>(width * components));
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x)
      for (int c = 0; c < components; ++c) {
        // The block covers a quarter of each side and holds 250, 210, 170 and, with four
        // components, 130. Elsewhere the slopes differ between x and y and between the channels,
        // so a mirrored, turned or channel-swapped picture gives other bytes.
        const bool corner = x < width / 4 && y < height / 4;
        row[static_cast<size_t>(x * components + c)] =
            static_cast<uint8_t>(corner ? 250 - 40 * c : (x * (3 + c) + y * (5 - c) + (x * y) % 37) & 0xFF);
      }
    JSAMPROW p = row.data();
    jpeg_write_scanlines(&cinfo, &p, 1);
  }
  jpeg_finish_compress(&cinfo);
  jpeg_destroy_compress(&cinfo);
  // jpeg_destroy_compress does not release the output buffer: it belongs to the caller and came
  // from malloc, hence the copy and the free.
  Bytes out(buffer, buffer + size);
  std::free(buffer);
  return out;
}

std::string Write(const test::TempDir& dir, const std::string& name, const Bytes& bytes) {
  test::WriteBytes(dir / name, bytes);
  return dir / name;
}

// The thumbnail made the plain way: the whole picture decoded, grey made colour, then both passes.
std::unique_ptr<RasterImage> WholeThumbnail(const std::string& path, ImageSize target) {
  // JpegReader has already turned the picture by its EXIF orientation, so the target is meant for
  // the turned sides and no turn follows here.
  auto image = JpegReader().Read(path);
  if (!image) return nullptr;
  // The scaling passes leave a 1-channel image as it is, so without this step a grey picture would
  // keep its full size.
  if (image->m_nChannels == 1) {
    auto colour = std::make_unique<RasterImage>();
    uint8_t* out = colour->Allocate(image->m_nWidth, image->m_nHeight, 3, 24);
    for (int i = 0; i < image->m_nSize; ++i) out[3 * i] = out[3 * i + 1] = out[3 * i + 2] = image->m_pBits[i];
    image = std::move(colour);
  }
  image->ScaleWidth(target.m_nWidth);
  image->ScaleHeight(target.m_nHeight);
  return image;
}

void ExpectSameImage(const RasterImage& a, const RasterImage& b, const std::string& what) {
  // A failed ASSERT leaves only this function, so the caller's loop goes on to its next case.
  ASSERT_EQ(a.m_nWidth, b.m_nWidth) << what;
  ASSERT_EQ(a.m_nHeight, b.m_nHeight) << what;
  ASSERT_EQ(a.m_nChannels, b.m_nChannels) << what;
  ASSERT_EQ(a.m_nSize, b.m_nSize) << what;
  EXPECT_EQ(std::memcmp(a.m_pBits.get(), b.m_pBits.get(), static_cast<size_t>(a.m_nSize)), 0) << what;
}

// The thumbnail width of the default settings, the height following the aspect.
ImageSize SixtyFourWide(ImageSize p) { return {64, std::max(1, p.m_nHeight * 64 / p.m_nWidth)}; }

TEST(ImageThumbnailReader, StreamingMatchesTheWholeDecode) {
  struct Case {
    int width, height;
    Kind kind;
    ImageSize (*sizer)(ImageSize);
    const char* why;
  } cases[] = {
      {640, 480, Kind::kBaseline, SixtyFourWide, "a baseline photograph shrinks in both passes"},
      {333, 517, Kind::kProgressive, SixtyFourWide, "a progressive portrait with odd sides"},
      {250, 130, Kind::kGrey, SixtyFourWide, "grey rows are made colour before the width pass"},
      {200, 96, Kind::kCmykAdobe, SixtyFourWide, "Adobe CMYK rows converted before the width pass"},
      {40, 30, Kind::kBaseline, SixtyFourWide, "enlarged in both passes"},
      {64, 300, Kind::kBaseline, SixtyFourWide, "already the thumbnail's width"},
      {300, 200, Kind::kBaseline,
       [](ImageSize) {
         return ImageSize{90, 90};
       },
       "both sides given"},
      {100, 80, Kind::kYcck,
       [](ImageSize) {
         return ImageSize{150, 20};
       },
       "wider and flatter"},
      {500, 300, Kind::kBaseline,
       [](ImageSize p) {
         return ImageSize{p.m_nWidth * 2 / 5, p.m_nHeight * 2 / 5};
       },
       "a web picture's 2.5 rows an output row, made as the rows arrive"},
      {333, 517, Kind::kProgressive,
       [](ImageSize p) {
         return ImageSize{p.m_nWidth * 4 / 5, p.m_nHeight * 4 / 5};
       },
       "a progressive picture a fifth smaller"},
      {250, 130, Kind::kGrey,
       [](ImageSize p) {
         return ImageSize{p.m_nWidth, p.m_nHeight / 3};
       },
       "the width kept, the height a third"},
  };
  test::TempDir dir;
  for (const Case& c : cases) {
    for (int orientation = 0; orientation <= 8; ++orientation) {
      const std::string what = std::string(c.why) + ", orientation " + std::to_string(orientation);
      const std::string path = Write(dir, "photo.jpg", Encode(c.width, c.height, c.kind, orientation));
      ThumbnailReader reader;
      ThumbnailReader::Result result = reader.Read(path, ImageFormat::kJpeg, c.sizer, false);
      ASSERT_TRUE(result.m_error.IsOk()) << what << ": " << result.m_error.m_strText;
      ASSERT_NE(result.m_pThumbnail, nullptr) << what;
      const bool swap = orientation >= 5;
      EXPECT_EQ(result.m_picture.m_nWidth, swap ? c.height : c.width) << what;
      EXPECT_EQ(result.m_picture.m_nHeight, swap ? c.width : c.height) << what;
      auto whole = WholeThumbnail(path, c.sizer(result.m_picture));
      ASSERT_NE(whole, nullptr) << what;
      ExpectSameImage(*result.m_pThumbnail, *whole, what);
    }
  }
}

// Where the bright top-left block of the stored pixels is seen, per orientation: a browser turns the
// picture the same way.
TEST(ImageThumbnailReader, OrientationTurnsThePictureAsABrowserDoes) {
  // Stored 3 x 2 grey levels 1 2 3 / 4 5 6, as each orientation shows them.
  struct Case {
    // Orientation 6 is a quarter turn clockwise: each stored column, read from the bottom up,
    // becomes a row, so 1 2 3 / 4 5 6 is shown as 4 1 / 5 2 / 6 3.
    int orientation, width;
    std::vector<int> shown;
  } cases[] = {
      {1, 3, {1, 2, 3, 4, 5, 6}}, {2, 3, {3, 2, 1, 6, 5, 4}}, {3, 3, {6, 5, 4, 3, 2, 1}},
      {4, 3, {4, 5, 6, 1, 2, 3}}, {5, 2, {1, 4, 2, 5, 3, 6}}, {6, 2, {4, 1, 5, 2, 6, 3}},
      {7, 2, {6, 3, 5, 2, 4, 1}}, {8, 2, {3, 6, 2, 5, 1, 4}},
  };
  RasterImage stored;
  uint8_t* bits = stored.Allocate(3, 2, 1, 8);
  for (int i = 0; i < 6; ++i) bits[i] = static_cast<uint8_t>(i + 1);
  for (const Case& c : cases) {
    auto shown = ExifOrientation::Apply(stored, c.orientation);
    // Null means that nothing has to be turned and the caller keeps the image it has; it is not a
    // failure here.
    if (c.orientation == 1) {
      EXPECT_EQ(shown, nullptr);
      continue;
    }
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->m_nWidth, c.width) << c.orientation;
    EXPECT_EQ(std::vector<int>(shown->m_pBits.get(), shown->m_pBits.get() + 6), c.shown) << c.orientation;
  }
}

TEST(ImageThumbnailReader, JpegReaderAppliesTheExifOrientation) {
  test::TempDir dir;
  const std::string plain = Write(dir, "plain.jpg", Encode(64, 32, Kind::kBaseline, 0));
  // This file has no EXIF block, so it gives the pixels as stored. Each turned decode below is
  // compared with these pixels turned in memory.
  auto stored = JpegReader().Read(plain);
  ASSERT_NE(stored, nullptr);
  for (int orientation = 1; orientation <= 8; ++orientation) {
    const std::string path = Write(dir, "turned.jpg", Encode(64, 32, Kind::kBaseline, orientation));
    auto image = JpegReader().Read(path);
    ASSERT_NE(image, nullptr) << orientation;
    if (orientation == 1) {
      ExpectSameImage(*image, *stored, "orientation 1 keeps the stored pixels");
      continue;
    }
    ExpectSameImage(*image, *ExifOrientation::Apply(*stored, orientation),
                    "orientation " + std::to_string(orientation));
    // The bright block (top left as stored) lands in the corner the orientation names.
    const bool right = orientation == 2 || orientation == 3 || orientation == 6 || orientation == 7;
    const bool bottom = orientation == 3 || orientation == 4 || orientation == 7 || orientation == 8;
    // The sample sits one pixel in from both edges, inside the block, which is 16 x 8 as stored.
    const uint8_t* corner =
        image->Row(bottom ? image->m_nHeight - 2 : 1) + 3 * (right ? image->m_nWidth - 2 : 1);
    // The comparison above would still pass if ExifOrientation::Apply turned the wrong way, since
    // both sides use that result. This check names the corner independently. Red is 250 in the
    // block, and the margin down to 230 allows for JPEG loss.
    EXPECT_GT(corner[0], 230) << orientation;

    ImageSize size;
    // The size read from the header has to be the turned one too, or it would disagree with the
    // decoded picture for orientations 5 to 8.
    ASSERT_TRUE(ThumbnailReader().ReadSize(path, ImageFormat::kJpeg, &size).IsOk());
    EXPECT_EQ(size.m_nWidth, image->m_nWidth) << orientation;
    EXPECT_EQ(size.m_nHeight, image->m_nHeight) << orientation;
  }
  // Whatever cannot be read as a value from 1 to 8 counts as 1, so the picture is shown as stored.
  EXPECT_EQ(ExifOrientation::FromApp1(nullptr, 0), 1);
  const Bytes nine = ExifWithOrientation(9, false);
  EXPECT_EQ(ExifOrientation::FromApp1(nine.data(), nine.size()), 1) << "a value outside 1 to 8";
  Bytes cut = ExifWithOrientation(6, false);
  // 20 bytes end after the entry's tag and type: 6 for the prefix, 8 for the TIFF header, 2 for
  // the entry count and 4 of the entry. The value itself is gone.
  cut.resize(20);
  EXPECT_EQ(ExifOrientation::FromApp1(cut.data(), cut.size()), 1) << "a block cut short";
}

// CMYK files decode to R, G, B: the stored top-left block is (250, 210, 170, 130) in the file's own sense.
TEST(ImageThumbnailReader, CmykAndYcckDecodeToColour) {
  struct Case {
    Kind kind;
    int r, g, b;
    const char* why;
  } cases[] = {
      {Kind::kCmykAdobe, 250 * 130 / 255, 210 * 130 / 255, 170 * 130 / 255, "Adobe marker: inverted ink"},
      {Kind::kYcck, 250 * 130 / 255, 210 * 130 / 255, 170 * 130 / 255, "YCCK, which has an Adobe marker"},
      {Kind::kCmykPlain, 5 * 125 / 255, 45 * 125 / 255, 85 * 125 / 255, "no marker: the ink itself"},
  };
  test::TempDir dir;
  for (const Case& c : cases) {
    const std::string path = Write(dir, "cmyk.jpg", Encode(64, 64, c.kind, 0));
    JpegReader reader;
    std::string error;
    auto image = reader.Read(path, &error);
    ASSERT_NE(image, nullptr) << c.why << ": " << error;
    EXPECT_EQ(image->m_nChannels, 3) << c.why;
    EXPECT_EQ(image->m_nBitsPerPixel, 24) << c.why;
    const uint8_t* p = image->Row(4) + 3 * 4;
    EXPECT_NEAR(p[0], c.r, 3) << c.why;
    EXPECT_NEAR(p[1], c.g, 3) << c.why;
    EXPECT_NEAR(p[2], c.b, 3) << c.why;
  }
}

TEST(ImageThumbnailReader, FastModeDecodesAtTheLargestReductionThatKeepsTwiceTheThumbnail) {
  // Both reduced sides, rounded up, must be at least twice the thumbnail's. For 1000 wide and 64
  // wanted, 1000 / 8 = 125 is under 128, so the scale is 4. The pair 1016 and 1017 marks the edge:
  // 1016 / 8 = 127 is too small, while 1017 / 8 rounds up to 128 and passes.
  struct Case {
    ImageSize picture, thumbnail;
    int scale;
  } cases[] = {
      {{6000, 4000}, {64, 42}, 8}, {{1000, 750}, {64, 48}, 4},      {{300, 200}, {64, 42}, 2},
      {{200, 150}, {64, 48}, 1},   {{6000, 100}, {64, 1}, 8},       {{1016, 1016}, {64, 64}, 4},
      {{1017, 1017}, {64, 64}, 8}, {{6000, 4000}, {6000, 4000}, 1},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ThumbnailReader::FastScale(c.picture, c.thumbnail), c.scale)
        << c.picture.m_nWidth << "x" << c.picture.m_nHeight;

  test::TempDir dir;
  // Orientation 6 shows the stored 1024 x 768 as 768 x 1024, so the thumbnail is 64 x 85. A
  // reduction by 4 leaves 192 x 256, still twice that size, while 8 would leave a width of only
  // 96.
  const std::string path = Write(dir, "photo.jpg", Encode(1024, 768, Kind::kBaseline, 6));
  ThumbnailReader reader;
  auto fast = reader.Read(path, ImageFormat::kJpeg, SixtyFourWide, true);
  auto exact = reader.Read(path, ImageFormat::kJpeg, SixtyFourWide, false);
  ASSERT_NE(fast.m_pThumbnail, nullptr);
  ASSERT_NE(exact.m_pThumbnail, nullptr);
  EXPECT_EQ(fast.m_picture.m_nWidth, 768) << "the picture keeps its full size";
  EXPECT_EQ(fast.m_pThumbnail->m_nWidth, 64);
  EXPECT_EQ(fast.m_pThumbnail->m_nHeight, exact.m_pThumbnail->m_nHeight);
  int worst = 0;
  for (int i = 0; i < fast.m_pThumbnail->m_nSize; ++i)
    worst = std::max(worst, std::abs(fast.m_pThumbnail->m_pBits[i] - exact.m_pThumbnail->m_pBits[i]));
  EXPECT_LT(worst, 40) << "close to the exact thumbnail, though not the same";
}

TEST(ImageThumbnailReader, ReportsWhatCannotBeRead) {
  test::TempDir dir;
  // The file opens but holds no valid header, which separates the undecodable cases from the
  // missing files below.
  const std::string junk = Write(dir, "junk.jpg", Bytes(100, 7));
  struct Case {
    std::string path;
    ImageFormat format;
    int code;
  } cases[] = {
      {dir / "missing.jpg", ImageFormat::kJpeg, kImageCannotOpen},
      {dir / "missing.bmp", ImageFormat::kBmp, kImageCannotOpen},
      {junk, ImageFormat::kJpeg, kImageUndecodable},
      {junk, ImageFormat::kBmp, kImageUndecodable},
  };
  ThumbnailReader reader;
  for (const Case& c : cases) {
    const std::string what = c.path + (c.format == ImageFormat::kBmp ? " as BMP" : " as JPEG");
    ThumbnailReader::Result result = reader.Read(c.path, c.format, SixtyFourWide, false);
    EXPECT_EQ(result.m_error.m_nCode, c.code) << what;
    EXPECT_FALSE(result.m_error.m_strText.empty()) << what;
    EXPECT_EQ(result.m_pThumbnail, nullptr) << what;
    // No picture has a side of -5, so a write to the size on a failed read would show.
    ImageSize size{-5, -5};
    const ImageError error = reader.ReadSize(c.path, c.format, &size);
    EXPECT_EQ(error.m_nCode, c.code) << what;
    EXPECT_FALSE(error.m_strText.empty()) << what;
    EXPECT_EQ(size.m_nWidth, -5) << what << ": the size is left alone";
  }
  // A size of 0 gives no thumbnail, but the source still decodes.
  const std::string photo = Write(dir, "photo.jpg", Encode(50, 40, Kind::kBaseline, 0));
  auto none = reader.Read(
      photo, ImageFormat::kJpeg,
      [](ImageSize) {
        return ImageSize{0, 10};
      },
      false);
  // The error is OK although there is no thumbnail, so a caller has to test the pointer as well as
  // the error.
  EXPECT_TRUE(none.m_error.IsOk());
  EXPECT_EQ(none.m_pThumbnail, nullptr);
  EXPECT_EQ(none.m_picture.m_nWidth, 50);
}

// The peak resident memory of this process so far, in bytes.
int64_t PeakRss() {
  struct rusage usage {};
  getrusage(RUSAGE_SELF, &usage);
  // Linux reports ru_maxrss in kilobytes. The peak does not fall when memory is freed, so a
  // difference between two calls also shows a buffer that was taken and released in between.
  return int64_t{usage.ru_maxrss} * 1024;
}

// A 1,920-byte progressive file whose header says 26000 x 26000 in full colour: libjpeg would keep
// 4 GB of coefficients before the first row. Refused at the header, naming its size, in every reader.
TEST(ImageDecodeBudget, ATinyFileClaimingAHugeProgressivePictureIsRefused) {
  test::TempDir dir;
  // Three components of 26000 x 26000 coefficients at 2 bytes each are 4,056,000,000 bytes, about
  // 3.8 in units of 2^30, which agrees with the figure in the message below.
  Bytes bomb = test::ProgressiveJpegBomb(26000, 26000, 3, 1);
  bomb.resize(1918, 0);  // padding inside no segment is skipped by libjpeg after the last scan
  // FF D9 is the end-of-image marker; with the 1918 bytes before it the file comes to 1920.
  bomb.insert(bomb.end(), {0xFF, 0xD9});
  const std::string path = Write(dir, "bomb.jpg", bomb);
  const int64_t before = PeakRss();
  ThumbnailReader reader;
  // Fast mode must refuse as well: a reduced scale makes the output smaller, but a progressive
  // decode still keeps the coefficients of the full picture.
  for (bool fast : {false, true}) {
    ThumbnailReader::Result result = reader.Read(path, ImageFormat::kJpeg, SixtyFourWide, fast);
    EXPECT_EQ(result.m_error.m_nCode, kImageOverBudget) << result.m_error.m_strText;
    EXPECT_EQ(
        result.m_error.m_strText,
        "Decoding its 26000 x 26000 pixels needs 3.8 GB of memory, more than the 2.0 GB one photo may use");
    EXPECT_EQ(result.m_pThumbnail, nullptr);
  }
  ImageError error;
  // The general reader has to apply the same limit, although no ThumbnailReader is involved in
  // this call.
  EXPECT_EQ(ReadImageFile(path, &error), nullptr);
  EXPECT_EQ(error.m_nCode, kImageOverBudget) << error.m_strText;
  EXPECT_LT(PeakRss() - before, int64_t{64} << 20) << "memory was taken before the refusal";
  // The header alone still reads (a kept thumbnail needs only the size), and costs nothing to admit.
  ImageSize size;
  ASSERT_TRUE(reader.ReadSize(path, ImageFormat::kJpeg, &size).IsOk());
  EXPECT_EQ(size.m_nWidth, 26000);
  // The estimate is for what a read would really take. This one stops at the header, so it is at
  // most 1 MB and not the 3.8 GB of a full decode.
  EXPECT_LE(reader.EstimateMemory(path, ImageFormat::kJpeg, SixtyFourWide), int64_t{1} << 20);
}

// The budget holds real photographs well inside it: a 100-megapixel progressive photo in full
// colour, the worst case, estimates at under a third of it, and what the estimate says a decode
// needs is what the decode is held to.
TEST(ImageDecodeBudget, RealPhotosFitAndTheEstimateIsWhatTheDecodeChecks) {
  test::TempDir dir;
  // 12000 x 9000 is 108 megapixels, whose coefficients take 648,000,000 bytes. The estimate has to
  // lie above that and below a third of the budget.
  const std::string huge = Write(dir, "huge.jpg", test::ProgressiveJpegBomb(12000, 9000, 3, 1));
  ThumbnailReader reader;
  const int64_t estimate = reader.EstimateMemory(huge, ImageFormat::kJpeg, SixtyFourWide);
  EXPECT_GT(estimate, int64_t{12000} * 9000 * 3 * 2) << "the coefficients alone take 2 bytes each";
  EXPECT_LT(estimate, kDecodeMemoryBudget / 3);

  const std::string photo = Write(dir, "photo.jpg", Encode(640, 480, Kind::kProgressive, 0));
  const int64_t needed = reader.EstimateMemory(photo, ImageFormat::kJpeg, SixtyFourWide);
  EXPECT_GT(needed, 640 * 480 * 3 * 2);
  // The two budgets bracket the estimate. If the decode needed half of it or less, the first case
  // would pass, and if it needed over 1.25 times as much, the second would be refused.
  struct Case {
    int64_t budget;
    int code;
  } cases[] = {{needed / 2, kImageOverBudget}, {needed + needed / 4, kImageOk}};
  for (const Case& c : cases) {
    // The budget is state of the reader and is checked by the reads that follow, so each case sets
    // it first.
    reader.SetMemoryBudget(c.budget);
    ThumbnailReader::Result result = reader.Read(photo, ImageFormat::kJpeg, SixtyFourWide, false);
    EXPECT_EQ(result.m_error.m_nCode, c.code) << c.budget << ": " << result.m_error.m_strText;
    EXPECT_EQ(result.m_pThumbnail != nullptr, c.code == kImageOk) << c.budget;
  }
  // A baseline photo streams: its estimate is its rows, not its pixels.
  const std::string baseline = Write(dir, "baseline.jpg", Encode(2000, 1500, Kind::kBaseline, 0));
  // The decoded pixels would take 2000 * 1500 * 3 = 9,000,000 bytes, and the estimate must stay
  // under half of that.
  EXPECT_LT(reader.EstimateMemory(baseline, ImageFormat::kJpeg, SixtyFourWide), 2000 * 1500 * 3 / 2);
}

// Empty scans cost a pass over their component's blocks each: the blocks of all scans together are
// limited, so a large picture gets fewer scans than a small one.
TEST(ImageDecodeBudget, ScansAreLimitedByThePicturesSize) {
  test::TempDir dir;
  // One component of 8192 x 8192 has 1024 * 1024 = 1,048,576 blocks of 8 x 8, so 990 scans visit
  // about 1.04 billion of them. At 64 x 64 there are 64 blocks, and the same scans visit only
  // 63,360. The last case goes one scan over the fixed maximum, which holds however small the
  // picture is.
  struct Case {
    int side;
    int scans;
    int code;
    const char* what;
  } cases[] = {
      {8192, 990, kImageOverBudget, "990 empty scans of 8192 x 8192"},
      {64, 990, kImageOk, "990 scans of a small picture are quick"},
      {64, JpegDecoder::kMaxScans + 1, kImageOverBudget, "but never more than the most scans of all"},
  };
  ThumbnailReader reader;
  for (const Case& c : cases) {
    const std::string path = Write(dir, "scans.jpg", test::ProgressiveJpegBomb(c.side, c.side, 1, c.scans));
    // Fast mode does not lighten this load, because each progressive scan is still decoded into
    // the full set of coefficients.
    ThumbnailReader::Result result = reader.Read(path, ImageFormat::kJpeg, SixtyFourWide, true);
    EXPECT_EQ(result.m_error.m_nCode, c.code) << c.what << ": " << result.m_error.m_strText;
  }
}

}  // namespace
}  // namespace fw
