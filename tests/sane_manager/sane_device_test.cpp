// SANE's test backend scanned in this process, as the helper scans it, and compared pixel for pixel with
// SANE's own front end, scanimage, scanning the same device with the same settings. The test backend
// paints patterns in which a swapped channel, a flip or a shifted row shows.
#include "sane_manager/sane_device.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "image/dib_image.h"
#include "image/raster_image.h"
#include "sane_manager/sane_backend.h"
#include "sane_test_config.h"

namespace fw {
namespace {

bool HaveScanimage() { return std::system("command -v scanimage >/dev/null 2>&1") == 0; }

// A PNM file as R, G, B bytes a pixel, rows top-down: P4 (a set bit black), P5 and P6 with 8 or 16
// bits (the high byte kept).
struct Picture {
  int m_nWidth = 0, m_nHeight = 0;
  std::vector<uint8_t> m_rgb;
};

bool ReadPnm(const std::string& bytes, Picture* picture) {
  std::size_t at = 0;
  auto token = [&]() {
    while (at < bytes.size()) {
      if (bytes[at] == '#') {
        while (at < bytes.size() && bytes[at] != '\n') ++at;
      } else if (std::isspace(static_cast<unsigned char>(bytes[at]))) {
        ++at;
      } else {
        break;
      }
    }
    std::string t;
    while (at < bytes.size() && !std::isspace(static_cast<unsigned char>(bytes[at]))) t += bytes[at++];
    return t;
  };
  const std::string magic = token();
  const int w = std::atoi(token().c_str()), h = std::atoi(token().c_str());
  const int maxval = magic == "P4" ? 1 : std::atoi(token().c_str());
  ++at;  // the one whitespace byte before the samples
  if (w <= 0 || h <= 0) return false;
  picture->m_nWidth = w;
  picture->m_nHeight = h;
  picture->m_rgb.assign(static_cast<std::size_t>(w) * h * 3, 0);
  const int channels = magic == "P6" ? 3 : 1;
  const int bytesPerSample = maxval > 255 ? 2 : 1;
  const std::size_t rowBytes = magic == "P4" ? static_cast<std::size_t>(w + 7) / 8
                                             : static_cast<std::size_t>(w) * channels * bytesPerSample;
  if (bytes.size() < at + rowBytes * h) return false;
  for (int y = 0; y < h; ++y) {
    const auto* row = reinterpret_cast<const uint8_t*>(bytes.data() + at + rowBytes * y);
    for (int x = 0; x < w; ++x) {
      uint8_t* px = &picture->m_rgb[(static_cast<std::size_t>(y) * w + x) * 3];
      for (int c = 0; c < 3; ++c) {
        if (magic == "P4") {
          px[c] = (row[x / 8] >> (7 - x % 8) & 1) ? 0 : 255;
        } else {
          px[c] =
              row[(x * channels + (channels == 3 ? c : 0)) * bytesPerSample];  // big-endian: high byte first
        }
      }
    }
  }
  return true;
}

bool Scanimage(const std::string& args, Picture* picture) {
  std::string bytes;
  return test::RunScanimage(args, &bytes) && ReadPnm(bytes, picture);
}

// Our side: the device's scan, through the native transfer's DIB, to the RGB picture the Acquire steps
// make of it.
bool ScanThroughDib(SaneDevice& device, Picture* picture, int* dibBits, std::string* why) {
  ScannedImage scanned;
  if (device.Scan(&scanned, why) != SaneDevice::kScanned) return false;
  DibImage dib;
  if (!dib.Attach(scanned.ToDib())) return false;
  *dibBits = dib.m_nBitsPerPixel;
  std::vector<uint8_t> palette;
  auto raster = dib.ToRasterImage(&palette, true);
  if (!raster) return false;
  if (dib.m_nBitsPerPixel < 24)
    raster = RasterImage::FromIndexed(*raster, palette.data(), static_cast<int>(palette.size() / 3));
  picture->m_nWidth = raster->m_nWidth;
  picture->m_nHeight = raster->m_nHeight;
  picture->m_rgb.assign(raster->m_pBits.get(), raster->m_pBits.get() + raster->m_nSize);
  return true;
}

class SaneDeviceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string why;
    ASSERT_TRUE(m_sane.Init(&why)) << why;
    ASSERT_TRUE(m_device.Open("test:0", &why)) << why;
  }
  // Every option the cases touch, set each time: the backend keeps its options for the process.
  void Set(const char* mode, int depth, const char* picture, bool threePass, const char* order, int dpi) {
    ASSERT_TRUE(m_device.SetStringOption("source", "Flatbed"));
    ASSERT_TRUE(m_device.SetMode(mode));
    ASSERT_TRUE(m_device.SetNumberOption("depth", depth));
    ASSERT_TRUE(m_device.SetStringOption("test-picture", picture));
    m_device.SetNumberOption("hand-scanner", 0);
    if (std::string(mode) == "Color") {
      ASSERT_TRUE(m_device.SetNumberOption("three-pass", threePass));
      if (threePass) {
        ASSERT_TRUE(m_device.SetStringOption("three-pass-order", order));
      }
    }
    ASSERT_TRUE(m_device.SetResolution(dpi));
    ASSERT_TRUE(m_device.SetNumber("tl-x", 0));
    ASSERT_TRUE(m_device.SetNumber("tl-y", 0));
    ASSERT_TRUE(m_device.SetNumber("br-x", 80));
    ASSERT_TRUE(m_device.SetNumber("br-y", 100));
  }

  const test::SaneTestConfig& m_config = test::SaneTestConfig::Use();
  SaneBackend m_sane;
  SaneDevice m_device;
};

TEST_F(SaneDeviceTest, PicturesMatchScanimagePixelForPixel) {
  if (!HaveScanimage()) GTEST_SKIP() << "scanimage (sane-utils) is missing";
  struct Case {
    const char* mode;
    int depth;
    const char* picture;
    bool threePass;
    const char* order;  // the three frames' order when three-pass
    int dibBits;
  } cases[] = {
      {"Color", 8, "Color pattern", false, "", 24},
      {"Color", 16, "Color pattern", false, "", 24},  // 16 bits come as their high byte
      {"Color", 8, "Grid", false, "", 24},
      {"Color", 8, "Color pattern", true, "RGB", 24},
      {"Color", 8, "Color pattern", true, "RBG", 24},
      {"Color", 8, "Color pattern", true, "GBR", 24},
      {"Color", 8, "Color pattern", true, "GRB", 24},
      {"Color", 8, "Color pattern", true, "BRG", 24},
      {"Color", 8, "Color pattern", true, "BGR", 24},
      {"Color", 8, "Grid", true, "BGR", 24},  // (scanimage cannot write 16-bit three-pass)
      {"Gray", 8, "Color pattern", false, "", 8},
      {"Gray", 16, "Grid", false, "", 8},
      {"Gray", 1, "Grid", false, "", 1},
      {"Gray", 8, "Solid white", false, "", 8},
  };
  const int dpi = 30;
  for (const Case& c : cases) {
    const std::string name = std::string(c.mode) + " " + std::to_string(c.depth) + " " + c.picture +
                             (c.threePass ? std::string(" three-pass ") + c.order : "");
    SCOPED_TRACE(name);
    std::string args = std::string("--mode ") + c.mode + " --depth " + std::to_string(c.depth) +
                       " --test-picture '" + c.picture + "' --resolution " + std::to_string(dpi) +
                       " -l 0 -t 0 -x 80 -y 100";
    if (std::string(c.mode) == "Color")
      args +=
          c.threePass ? std::string(" --three-pass=yes --three-pass-order ") + c.order : " --three-pass=no";
    Picture theirs, ours;
    ASSERT_TRUE(Scanimage(args, &theirs));
    Set(c.mode, c.depth, c.picture, c.threePass, c.order, dpi);
    int bits = 0;
    std::string why;
    ASSERT_TRUE(ScanThroughDib(m_device, &ours, &bits, &why)) << why;
    EXPECT_EQ(bits, c.dibBits);
    ASSERT_EQ(ours.m_nWidth, theirs.m_nWidth);
    ASSERT_EQ(ours.m_nHeight, theirs.m_nHeight);
    std::size_t differing = 0, first = 0;
    for (std::size_t i = 0; i < ours.m_rgb.size(); ++i) {
      if (ours.m_rgb[i] != theirs.m_rgb[i] && differing++ == 0) first = i;
    }
    EXPECT_EQ(differing, 0u) << "first at pixel " << first / 3 << " channel " << first % 3;
    // A pattern that is all one value could not catch a swapped channel or a flip.
    if (std::string(c.picture) != "Solid white") {
      EXPECT_NE(std::count(ours.m_rgb.begin(), ours.m_rgb.end(), ours.m_rgb[0]),
                static_cast<std::ptrdiff_t>(ours.m_rgb.size()));
    }
  }
}

TEST_F(SaneDeviceTest, FramesHaveTheSizeScanimageGives) {
  if (!HaveScanimage()) GTEST_SKIP() << "scanimage (sane-utils) is missing";
  struct Case {
    const char* mode;
    int depth, dpi;
    bool handScanner;  // the height is known only at the end
  } cases[] = {
      {"Color", 8, 100, false}, {"Gray", 8, 37, false}, {"Gray", 1, 75, false}, {"Gray", 8, 40, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.mode) + " " + std::to_string(c.dpi));
    Picture theirs, ours;
    ASSERT_TRUE(Scanimage(std::string("--mode ") + c.mode + " --depth " + std::to_string(c.depth) +
                              " --test-picture 'Solid black' --resolution " + std::to_string(c.dpi) +
                              " -l 0 -t 0 -x 80 -y 100" + (c.handScanner ? " --hand-scanner=yes" : ""),
                          &theirs));
    Set(c.mode, c.depth, "Solid black", false, "", c.dpi);
    ASSERT_TRUE(m_device.SetNumberOption("hand-scanner", c.handScanner));
    int bits = 0;
    std::string why;
    ASSERT_TRUE(ScanThroughDib(m_device, &ours, &bits, &why)) << why;
    EXPECT_EQ(ours.m_nWidth, theirs.m_nWidth);
    EXPECT_EQ(ours.m_nHeight, theirs.m_nHeight);
    m_device.SetNumberOption("hand-scanner", 0);
  }
}

// A device that refuses to start gives the reason and no image. (Errors in the middle of a scan are not
// provoked here: the test backend then kills its reader thread asynchronously, which can leave the
// sanitizer's allocator locked and hang the test.)
TEST_F(SaneDeviceTest, RefusedScanGivesTheReasonAndNoImage) {
  ASSERT_TRUE(m_device.SetResolution(10));
  ASSERT_TRUE(m_device.SetStringOption("source", "Automatic Document Feeder"));
  ScannedImage scanned;
  std::string why;
  // The test backend's feeder holds ten sheets.
  for (int sheet = 0; sheet < 10; ++sheet) {
    ASSERT_EQ(m_device.Scan(&scanned, &why), SaneDevice::kScanned) << sheet;
  }
  EXPECT_EQ(m_device.Scan(&scanned, &why), SaneDevice::kFailed);
  EXPECT_EQ(why, "Document feeder out of documents");
  EXPECT_TRUE(m_device.OutOfDocuments());
  EXPECT_TRUE(scanned.m_data.empty());
  EXPECT_EQ(scanned.ToDib(), nullptr);
  // The backend keeps its options for the process; later tests want the flatbed.
  EXPECT_TRUE(m_device.SetStringOption("source", "Flatbed"));
}

TEST_F(SaneDeviceTest, ProgressRisesToTheWholeOverEveryFrame) {
  // At 200 dpi a frame (629 x 787) takes several reads, so progress is heard within frames too.
  Set("Color", 8, "Color pattern", true, "RGB", 200);
  std::vector<double> heard;
  ScannedImage scanned;
  std::string why;
  ASSERT_EQ(m_device.Scan(&scanned, &why, [&](double done) { heard.push_back(done); }), SaneDevice::kScanned)
      << why;
  ASSERT_GT(heard.size(), 6u);
  EXPECT_TRUE(std::is_sorted(heard.begin(), heard.end()));
  EXPECT_NEAR(heard.back(), 1.0, 1e-9);
  EXPECT_LT(heard.front(), 0.33);  // the first of three frames is a third of the whole
}

TEST(SaneScannedImage, LineArtRowsArePaddedAndTheirTailCleared) {
  ScannedImage image;
  image.m_nWidth = 10;
  image.m_nHeight = 2;
  image.m_nDepth = 1;
  image.m_nBytesPerLine = 2;
  image.m_data = {0xff, 0xff, 0x80, 0x00};  // top row all black (and junk past pixel 10)
  GlobalHandle dib = image.ToDib();
  ASSERT_NE(dib, nullptr);
  EXPECT_EQ(GlobalSize(dib), 40u + 8 + 2 * 4);
  const uint8_t* p = static_cast<const uint8_t*>(GlobalLock(dib));
  EXPECT_EQ((std::vector<uint8_t>(p + 48, p + 56)), (std::vector<uint8_t>{0x80, 0, 0, 0, 0xff, 0xc0, 0, 0}));
  GlobalUnlock(dib);
  GlobalFree(dib);
  image.m_data.resize(3);  // short data gives no DIB
  EXPECT_EQ(image.ToDib(), nullptr);
}

}  // namespace
}  // namespace fw
