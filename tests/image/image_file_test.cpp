/*
 * Checks how image files are recognised, read and written whatever their format. ImageFormatOf
 * goes by the first bytes and falls back on the extension, and that choice decides which reader
 * runs and so which error text a bad file gives. ReadImageFile keeps the channels of the file,
 * while ReadColourImageFile delivers three, which the JPEG writer requires. Failures come back as
 * an ImageError with a code and a text. Most tests are tables of rows, with files made in a
 * temporary folder or taken from the test data.
 */
#include "image/image_file.h"

#include <gtest/gtest.h>

#include "test_support.h"

namespace fw {
namespace {

// The start of an ISO media file: its file-type box with the major brand.
std::string FileType(const char* brand) {
  // The box starts with a big-endian size, octal 30 or 24, and then its type. The length 8 keeps
  // the leading zero bytes, which would otherwise end the string at once. Octal is needed because
  // a hex escape would swallow the f of ftyp. The brand must be four letters.
  return std::string("\0\0\0\030ftyp", 8) + brand + std::string(4, '\0');
}

TEST(ImageFile, FormatComesFromTheFirstBytesAndElseFromTheExtension) {
  test::TempDir dir;
  const std::string bmp = test::ReadFile(test::DataPath("bmp_24bit_7x3.bmp"));
  const std::string jpeg = test::ReadFile(test::DataPath("jpeg_baseline_colour_24x16.jpg"));
  // Literals with zero bytes inside are given an explicit length, or they would be cut at the
  // first zero.
  struct Row {
    const char* m_pszName;
    std::string m_strBytes;  // empty: no such file
    ImageFormat m_format;
  } rows[] = {
      {"PHOTO.BMP", bmp, ImageFormat::kBmp},       // any letter case
      {"bitmap.jpg", bmp, ImageFormat::kBmp},      // the bytes win over the name
      {"photo.bmp", jpeg, ImageFormat::kJpeg},     //
      {"photo", jpeg, ImageFormat::kJpeg},         // no extension at all
      {"text.Bmp", "hello", ImageFormat::kBmp},    // unknown bytes: by the extension
      {"text.jpeg", "hello", ImageFormat::kJpeg},  //
      {"text.txt", "hello", ImageFormat::kJpeg},   // neither: the JPEG reader will say what is wrong
      {"B", "B", ImageFormat::kJpeg},              // one byte of "BM" is not a bitmap
      {"missing.BMP", "", ImageFormat::kBmp},      // cannot be read: by the extension
      {"missing", "", ImageFormat::kJpeg},
      {"screenshot.jpg", std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16), ImageFormat::kPng},
      {"a.png", std::string("RIFF\x10\0\0\0WEBPVP8 ", 16), ImageFormat::kWebp},
      {"scan.jpg", std::string("II*\0\x08\0\0\0", 8), ImageFormat::kTiff},
      {"scan.bmp", std::string("MM\0*\0\0\0\x08", 8), ImageFormat::kTiff},
      {"IMG_0001.jpg", FileType("heic"), ImageFormat::kHeif},
      {"a.jpg", FileType("avif"), ImageFormat::kHeif},
      {"movie.heic", FileType("isom"), ImageFormat::kHeif},  // an MP4: by the name
      {"text.TIFF", "hello", ImageFormat::kTiff},
  };
  for (const Row& row : rows) {
    const std::string path = dir / row.m_pszName;
    // Rows with no bytes leave the path without a file, so the format has to come from the name
    // alone.
    if (!row.m_strBytes.empty()) test::WriteFile(path, row.m_strBytes);
    EXPECT_EQ(ImageFormatOf(path), row.m_format) << row.m_pszName;
  }
}

TEST(ImageFile, ExtensionTableInAnyLetterCase) {
  // Just the last extension counts, as in a.jpg.txt, and a dot in a folder name is not one, as in
  // dir.bmp/a.
  struct Row {
    const char* m_pszPath;
    bool m_bImage;
  } rows[] = {
      {"a.jpg", true},
      {"a.JPG", true},
      {"a.jpeg", true},
      {"a.JpEg", true},
      {"photos\\a.BMP", true},
      {"a.bmp.jpg", true},
      {"a.jpg.txt", false},
      {"dir.bmp/a", false},
      {"a", false},
      {"a.jp", false},
      {"", false},
  };
  for (const Row& row : rows) EXPECT_EQ(HasImageExtension(row.m_pszPath), row.m_bImage) << row.m_pszPath;
  for (const char* path :
       {"shot.PNG", "a.webp", "scan.TIF", "scan.tiff", "IMG_0001.HEIC", "a.heif", "a.hif", "a.AVIF"})
    EXPECT_TRUE(HasImageExtension(path)) << path;
  // An extension must match as a whole: a.tifff begins like a TIFF name and is still refused.
  for (const char* path : {"a.gif", "a.png.txt", "a.tifff"}) EXPECT_FALSE(HasImageExtension(path)) << path;
  // These strings pin the order of the formats and of the extensions within each, so adding or
  // moving a format changes them too.
  EXPECT_EQ(ImageExtensionWords(),
            ".bmp, .jpg, .jpeg, .png, .webp, .tif, .tiff, .heic, .heif, .hif or .avif");
  EXPECT_EQ(ImageNamePatterns(), "*.bmp *.jpg *.jpeg *.png *.webp *.tif *.tiff *.heic *.heif *.hif *.avif");
  // With one format given, the patterns are limited to the extensions of that format.
  EXPECT_EQ(ImageNamePatterns(&ImageFormatInfoOf(ImageFormat::kJpeg)), "*.jpg *.jpeg");
  // Every format has a row, and each row knows its own files.
  for (const ImageFormatInfo& info : ImageFormats()) {
    EXPECT_EQ(ImageFormatInfoOf(info.m_format).m_pszName, info.m_pszName);
    // Left unset, because the assertion ends the test before the value is used if the lookup
    // fails.
    ImageFormat format;
    // A name made from the first extension must lead back to the row it came from, so no earlier
    // format may claim that extension.
    ASSERT_TRUE(ImageFormatOfName("x" + info.m_extensions.front(), &format));
    EXPECT_EQ(format, info.m_format);
  }
}

TEST(ImageFile, ReadsEachFormatAndGivesColourOnRequest) {
  // The channel counts are those of the file: palette indexes and grey both give one channel,
  // 24-bit bitmaps and colour JPEGs give three.
  struct Row {
    const char* m_pszName;
    int m_nWidth, m_nHeight, m_nChannels;
  } rows[] = {
      {"bmp_4bit_9x5.bmp", 9, 5, 1},
      {"bmp_24bit_7x3.bmp", 7, 3, 3},
      {"jpeg_baseline_grey_24x16.jpg", 24, 16, 1},
      {"jpeg_progressive_colour_24x16.jpg", 24, 16, 3},
  };
  for (const Row& row : rows) {
    const std::string path = test::DataPath(row.m_pszName);
    ImageError error;
    std::unique_ptr<RasterImage> image = ReadImageFile(path, &error);
    ASSERT_NE(image, nullptr) << row.m_pszName << ": " << error.m_strText;
    EXPECT_TRUE(error.IsOk());
    EXPECT_EQ(image->m_nWidth, row.m_nWidth) << row.m_pszName;
    EXPECT_EQ(image->m_nHeight, row.m_nHeight) << row.m_pszName;
    EXPECT_EQ(image->m_nChannels, row.m_nChannels) << row.m_pszName;
    // The error argument is left out here, as callers may do when they need no reason. One-channel
    // pictures must be widened to 24-bit colour.
    std::unique_ptr<RasterImage> colour = ReadColourImageFile(path, ImageFormatOf(path));
    ASSERT_NE(colour, nullptr) << row.m_pszName;
    EXPECT_EQ(colour->m_nChannels, 3) << row.m_pszName;
    EXPECT_EQ(colour->m_nBitsPerPixel, 24) << row.m_pszName;
  }
}

TEST(ImageFile, ReadFailuresSayWhy) {
  test::TempDir dir;
  // The bytes match no known format, so the extension picks the reader. X and Y are 0x58 and 0x59,
  // the values quoted in the expected message.
  test::WriteFile(dir / "text.jpg", "XY not a JPEG");
  // Two bytes are enough to be recognised as a bitmap but too few for its headers, which gives a
  // different text from bytes that are no bitmap.
  test::WriteFile(dir / "short.bmp", "BM");
  test::WriteFile(dir / "text.bmp", "not a bitmap at all");
  struct Row {
    std::string m_strPath;
    int m_nCode;
    const char* m_pszText;
  } rows[] = {
      {dir / "missing.jpg", kImageCannotOpen, "No such file or directory"},
      {dir / "missing.bmp", kImageCannotOpen, "No such file or directory"},
      {dir / "text.jpg", kImageUndecodable, "Not a JPEG file: starts with 0x58 0x59"},
      {dir / "short.bmp", kImageUndecodable, "The file is too short for a bitmap"},
      {dir / "text.bmp", kImageUndecodable, "Not a bitmap file"},
  };
  for (const Row& row : rows) {
    // A new error for each row, so a code or text left by the previous file cannot satisfy the
    // checks.
    ImageError error;
    EXPECT_EQ(ReadImageFile(row.m_strPath, &error), nullptr) << row.m_strPath;
    EXPECT_EQ(error.m_nCode, row.m_nCode) << row.m_strPath;
    EXPECT_EQ(error.m_strText, row.m_pszText) << row.m_strPath;
  }
}

TEST(ImageFile, WritesThumbnailsInEitherFormat) {
  test::TempDir dir;
  std::unique_ptr<RasterImage> picture =
      ReadColourImageFile(test::DataPath("bmp_24bit_7x3.bmp"), ImageFormat::kBmp);
  ASSERT_NE(picture, nullptr);
  for (ImageFormat format : {ImageFormat::kJpeg, ImageFormat::kBmp}) {
    const std::string path = dir / (format == ImageFormat::kJpeg ? "t.jpg" : "t.bmp");
    ImageError error = WriteThumbnailFile(*picture, path, format, 75);
    ASSERT_TRUE(error.IsOk()) << error.m_strText;
    // The file is read back in the format it was written in. The size alone is compared, since
    // JPEG does not preserve exact pixel values.
    std::unique_ptr<RasterImage> back = ReadImageFile(path, format);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->m_nWidth, 7);
    EXPECT_EQ(back->m_nHeight, 3);
  }
}

TEST(ImageFile, WriteFailuresSayWhy) {
  test::TempDir dir;
  std::unique_ptr<RasterImage> colour =
      ReadColourImageFile(test::DataPath("bmp_24bit_7x3.bmp"), ImageFormat::kBmp);
  // Read without asking for colour, so the picture keeps its single channel and can trigger the
  // refusal below.
  std::unique_ptr<RasterImage> grey = ReadImageFile(test::DataPath("jpeg_baseline_grey_24x16.jpg"));
  ASSERT_NE(colour, nullptr);
  ASSERT_NE(grey, nullptr);
  for (ImageFormat format : {ImageFormat::kJpeg, ImageFormat::kBmp}) {
    // The folder does not exist, so opening the file fails for both formats and the system's own
    // message is passed on.
    ImageError error = WriteThumbnailFile(*colour, dir / "missing/t", format, 75);
    EXPECT_EQ(error.m_nCode, kImageCannotOpen);
    EXPECT_EQ(error.m_strText, "No such file or directory");
  }
  // The JPEG encoder takes colour only, and refuses before it creates the file.
  ImageError error = WriteThumbnailFile(*grey, dir / "grey.jpg", ImageFormat::kJpeg, 75);
  EXPECT_EQ(error.m_nCode, kImageUnsupported);
  EXPECT_EQ(error.m_strText, "Image must be a 24-bit per pixel image to use this JPEG compression algorithm");
  // Refusing before the file is created means that no empty or partial thumbnail is left behind.
  EXPECT_FALSE(test::FileExists(dir / "grey.jpg"));
}

TEST(ImageFile, EveryCodeHasAText) {
  // The codes are listed by hand, so a new one has to be added here to be covered. A code without
  // a text would give the fallback that 99 gets below.
  for (int code : {kImageOk, kImageCannotOpen, kImageUndecodable, kImageCannotWrite, kImageUnsupported,
                   kImageOverBudget})
    EXPECT_STRNE(ImageErrorText(code), "Unknown error") << code;
  EXPECT_STREQ(ImageErrorText(99), "Unknown error");
}

}  // namespace
}  // namespace fw
