#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

// The test writes its own odd files with libjpeg; jpeglib.h needs FILE and size_t first.
// clang-format off
#include <jpeglib.h>
// clang-format on

#include "image/bmp_writer.h"
#include "image/jpeg_reader.h"
#include "image/jpeg_writer.h"
#include "test_support.h"

namespace fw {
namespace {

using Bytes = std::vector<uint8_t>;

// A colour image with a uniform top-left block and a gradient elsewhere.
std::unique_ptr<RasterImage> Picture(int width, int height) {
  // The 16 x 16 corner fills a whole JPEG coding unit even when chroma is halved both ways, so no
  // neighbouring colour bleeds into it and pixel (0, 0) stays near 200, 40, 90. Elsewhere the
  // casts wrap modulo 256: x = 300 stores 44.
  auto image = std::make_unique<RasterImage>();
  image->Allocate(width, height, 3, 24);
  for (int y = 0; y < height; ++y) {
    uint8_t* row = image->Row(y);
    for (int x = 0; x < width; ++x, row += 3) {
      const bool corner = x < 16 && y < 16;
      row[0] = corner ? 200 : static_cast<uint8_t>(x);
      row[1] = corner ? 40 : static_cast<uint8_t>(y);
      row[2] = corner ? 90 : static_cast<uint8_t>(x + y);
    }
  }
  return image;
}

Bytes Encode(const RasterImage& image, int quality, const test::TempDir& dir) {
  JpegWriter writer(quality);
  std::string error;
  EXPECT_TRUE(writer.Write(image, dir / "encoded.jpg", &error)) << error;
  return test::ReadBytes(dir / "encoded.jpg");
}

// libjpeg used directly, for the kinds of file our writer never makes.
Bytes EncodeWithLibjpeg(int width, int height, int components, bool progressive) {
  jpeg_compress_struct cinfo;
  jpeg_error_mgr err;
  // The error manager has to be in place before jpeg_create_compress, which can already report
  // errors, and must outlive cinfo. Its default handler exits the process on a fatal error.
  cinfo.err = jpeg_std_error(&err);
  jpeg_create_compress(&cinfo);
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  // Given a null buffer, libjpeg allocates and grows the memory itself and leaves it to the caller
  // to free. The size is final only after jpeg_finish_compress.
  jpeg_mem_dest(&cinfo, &buffer, &size);
  cinfo.image_width = static_cast<JDIMENSION>(width);
  cinfo.image_height = static_cast<JDIMENSION>(height);
  cinfo.input_components = components;
  cinfo.in_color_space = components == 1 ? JCS_GRAYSCALE : JCS_RGB;
  // The defaults depend on in_color_space, so that is set first. They also clear any scan script,
  // so the progressive one has to come after.
  jpeg_set_defaults(&cinfo);
  if (progressive) jpeg_simple_progression(&cinfo);
  jpeg_start_compress(&cinfo, TRUE);
  Bytes row(static_cast<size_t>(width * components));
  for (int y = 0; y < height; ++y) {
    for (size_t i = 0; i < row.size(); ++i) row[i] = static_cast<uint8_t>(i * 3 + y);
    JSAMPROW p = row.data();
    jpeg_write_scanlines(&cinfo, &p, 1);
  }
  jpeg_finish_compress(&cinfo);
  jpeg_destroy_compress(&cinfo);
  Bytes out(buffer, buffer + size);
  std::free(buffer);
  return out;
}

TEST(ImageJpeg, DecodesColourTopLeftFirst) {
  test::TempDir dir;
  const Bytes file = Encode(*Picture(640, 480), 95, dir);
  JpegReader reader;
  std::string error;
  auto image = reader.ReadMemory(file.data(), file.size(), &error);
  ASSERT_NE(image, nullptr) << error;
  EXPECT_EQ(image->m_nWidth, 640);
  EXPECT_EQ(image->m_nHeight, 480);
  EXPECT_EQ(image->m_nChannels, 3);
  EXPECT_EQ(image->m_nBitsPerPixel, 24);
  EXPECT_EQ(image->m_nSize, 640 * 480 * 3);
  EXPECT_NEAR(image->m_pBits[0], 200, 3);
  EXPECT_NEAR(image->m_pBits[1], 40, 3);
  EXPECT_NEAR(image->m_pBits[2], 90, 3);

  auto fromFile = JpegReader().Read(dir / "encoded.jpg");
  ASSERT_NE(fromFile, nullptr);
  EXPECT_EQ(std::memcmp(fromFile->m_pBits.get(), image->m_pBits.get(), static_cast<size_t>(image->m_nSize)),
            0);
}

TEST(ImageJpeg, GreyscaleDecodesToOneChannelAndIsRefusedByTheWriter) {
  const Bytes grey = EncodeWithLibjpeg(24, 16, 1, false);
  JpegReader reader;
  std::string error;
  auto image = reader.ReadMemory(grey.data(), grey.size(), &error);
  ASSERT_NE(image, nullptr) << error;
  EXPECT_EQ(image->m_nChannels, 1);
  EXPECT_EQ(image->m_nBitsPerPixel, 8);
  EXPECT_EQ(image->m_nSize, 24 * 16);

  test::TempDir dir;
  JpegWriter writer(75);
  EXPECT_FALSE(writer.Write(*image, dir / "grey.jpg", &error));
  EXPECT_EQ(error, "Image must be a 24-bit per pixel image to use this JPEG compression algorithm");
  EXPECT_FALSE(test::FileExists(dir / "grey.jpg"));
}

TEST(ImageJpeg, ReportsFailures) {
  test::TempDir dir;
  auto picture = Picture(8, 8);

  JpegWriter writer(75);
  std::string error;
  const std::string noDir = dir / "missing/a.jpg";
  EXPECT_FALSE(writer.Write(*picture, noDir, &error));
  EXPECT_EQ(error, "Unable to create file " + noDir);

  // A library error while encoding: the partial file stays.
  RasterImage empty;
  empty.Allocate(0, 8, 3, 24);
  EXPECT_FALSE(writer.Write(empty, dir / "empty.jpg", &error));
  EXPECT_EQ(error, "Empty JPEG image (DNL not supported)");
  EXPECT_TRUE(test::FileExists(dir / "empty.jpg"));

  JpegReader reader;
  EXPECT_EQ(reader.Read(dir / "missing.jpg", &error), nullptr);
  EXPECT_EQ(error, "Unable to open file " + dir / "missing.jpg");

  BmpWriter().Write(*picture, nullptr, dir / "a.bmp");
  EXPECT_EQ(reader.Read(dir / "a.bmp", &error), nullptr);
  EXPECT_EQ(error, "Not a JPEG file: starts with 0x42 0x4d");

  EXPECT_EQ(reader.ReadMemory(nullptr, 0, &error), nullptr);
  EXPECT_EQ(error, "Empty input file");

  // The writer and reader serve further calls after a failure.
  EXPECT_TRUE(writer.Write(*picture, dir / "ok.jpg", &error)) << error;
  EXPECT_NE(reader.Read(dir / "ok.jpg", &error), nullptr) << error;
}

TEST(ImageJpeg, QualityIsPassedAsGiven) {
  test::TempDir dir;
  auto picture = Picture(64, 64);
  const Bytes low = Encode(*picture, 0, dir);
  const Bytes high = Encode(*picture, 100, dir);
  EXPECT_LT(low.size(), high.size());
  for (const Bytes* file : {&low, &high}) {
    JpegReader reader;
    std::string error;
    EXPECT_NE(reader.ReadMemory(file->data(), file->size(), &error), nullptr) << error;
  }
}

// The byte offset of the image size in the first SOF marker.
size_t FrameSizeOffset(const Bytes& file) {
  // Starts after the two-byte SOI. A SOF segment holds marker (2), length (2), precision (1),
  // height (2) and width (2), so the size begins at i + 5 and its last byte is i + 8. The smallest
  // real result is 7, which leaves 0 free for "not found".
  for (size_t i = 2; i + 9 < file.size(); ++i)
    if (file[i] == 0xFF && (file[i + 1] == 0xC0 || file[i + 1] == 0xC2)) return i + 5;
  return 0;
}

TEST(ImageJpeg, RefusesImagesTooLargeBeforeAllocating) {
  test::TempDir dir;
  Bytes file = Encode(*Picture(16, 16), 75, dir);
  const size_t at = FrameSizeOffset(file);
  ASSERT_NE(at, 0u);
  for (size_t i = 0; i < 4; ++i) file[at + i] = i % 2 ? 0xE8 : 0xFD;  // 65000 x 65000
  JpegReader reader;
  std::string error;
  EXPECT_EQ(reader.ReadMemory(file.data(), file.size(), &error), nullptr);
  EXPECT_EQ(error, "Image is too large to decode");

  const Bytes small = Encode(*Picture(16, 16), 75, dir);
  reader.SetMaxImageBytes(16 * 16 * 3 - 1);
  EXPECT_EQ(reader.ReadMemory(small.data(), small.size()), nullptr);
  reader.SetMaxImageBytes(16 * 16 * 3);
  EXPECT_NE(reader.ReadMemory(small.data(), small.size()), nullptr);
}

TEST(ImageJpeg, RefusesEndlessProgressiveScans) {
  // Repeat the first (DC) scan of a progressive file past the scan limit; libjpeg only warns about it.
  const Bytes file = EncodeWithLibjpeg(64, 64, 3, true);
  size_t sos = 0, next = 0;
  for (size_t i = 2; i + 1 < file.size(); ++i) {
    if (file[i] != 0xFF) continue;
    if (!sos && file[i + 1] == 0xDA) {
      sos = i;
      i += 2;
    } else if (sos && file[i + 1] != 0x00 && (file[i + 1] < 0xD0 || file[i + 1] > 0xD7)) {
      next = i;
      break;
    }
  }
  ASSERT_TRUE(sos && next);
  Bytes hostile(file.begin(), file.begin() + static_cast<long>(sos));
  for (int i = 0; i <= JpegReader::kMaxScans; ++i)
    hostile.insert(hostile.end(), file.begin() + static_cast<long>(sos),
                   file.begin() + static_cast<long>(next));
  hostile.insert(hostile.end(), file.begin() + static_cast<long>(next), file.end());

  JpegReader reader;
  std::string error;
  EXPECT_EQ(reader.ReadMemory(hostile.data(), hostile.size(), &error), nullptr);
  EXPECT_EQ(error, "Too many scans in the JPEG file");
  EXPECT_NE(reader.ReadMemory(file.data(), file.size(), &error), nullptr) << error;
}

// Truncations and byte changes of valid files, baseline and progressive, must decode or fail cleanly:
// under the sanitizers this proves that library errors leave libjpeg's frames safely and leak nothing.
TEST(ImageJpeg, SurvivesCorruptAndTruncatedFiles) {
  test::TempDir dir;
  const std::vector<Bytes> seeds = {Encode(*Picture(33, 17), 80, dir), EncodeWithLibjpeg(40, 24, 3, true),
                                    EncodeWithLibjpeg(16, 16, 1, false)};
  int decoded = 0, failed = 0;
  for (const Bytes& seed : seeds) {
    for (size_t size = 0; size < seed.size(); size += 7) {
      JpegReader reader;
      reader.ReadMemory(seed.data(), size) ? ++decoded : ++failed;
    }
    for (size_t i = 0; i < seed.size(); i += 3) {
      for (uint8_t v : {uint8_t{0x00}, uint8_t{0xFF}, static_cast<uint8_t>(seed[i] ^ 0x55)}) {
        Bytes mutated = seed;
        mutated[i] = v;
        JpegReader reader;
        std::string error;
        auto image = reader.ReadMemory(mutated.data(), mutated.size(), &error);
        if (image) {
          ++decoded;
          EXPECT_EQ(image->m_nSize, image->m_nWidth * image->m_nHeight * image->m_nChannels);
        } else {
          ++failed;
          EXPECT_FALSE(error.empty());
        }
      }
    }
  }
  // A file cut inside the scan data is completed by the library; one cut in the header is not.
  EXPECT_GT(decoded, 0);
  EXPECT_GT(failed, 0);
}

}  // namespace
}  // namespace fw
