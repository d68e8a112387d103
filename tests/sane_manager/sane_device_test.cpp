// SANE's test backend scanned as the helper scans it (in a process of its own), and compared pixel for pixel
// with SANE's own front end, scanimage, scanning the same device with the same settings. The test backend
// paints patterns in which a swapped channel, a flip or a shifted row shows.
#include "sane_manager/sane_device.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "image/dib_image.h"
#include "image/raster_image.h"
#include "sane_manager/helper_protocol.h"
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

// One scan made in a child process, as the parent gets it back.
struct ChildScan {
  SaneDevice::ScanResult m_result = SaneDevice::kFailed;
  ScannedImage m_image;
  std::string m_strWhy;
  bool m_bNoDocs = false;
  std::vector<double> m_progress;  // what the progress callback heard
};

// What a child does with the open device: sets options and scans with `scan`, as often as it likes.
// Returns what went wrong before a scan could be made (an option refused), or nothing.
using ScanFn = std::function<ChildScan()>;
using DeviceWork = std::function<std::string(SaneDevice& device, const ScanFn& scan)>;

// SANE's test backend now and then hangs in its reader (seen in scanimage too), and a process that hangs
// there never comes back. So the device is driven from a child process of its own that is killed when it
// has not answered within the bound (a scan here takes milliseconds), and run once more; a second hang
// fails the test, as does anything else that goes wrong in it. A fresh process each time also means
// no option set by one case is still set in the next.
class DeviceInChild {
 public:
  static constexpr int kBoundMs = 30000;

  // Runs `work` on `device`; false with *why when it hung twice or the child failed.
  static bool Run(const std::string& device, const DeviceWork& work, std::vector<ChildScan>* scans,
                  std::string* why, int boundMs = kBoundMs) {
    scans->clear();
    for (int attempt = 1; attempt <= 2; ++attempt) {
      switch (RunOnce(device, work, scans, why, boundMs)) {
        case kDone:
          return true;
        case kBroken:
          return false;
        case kHung:
          std::fprintf(stderr, "%s: no answer within %d ms (attempt %d); the scanning process was killed\n",
                       device.c_str(), boundMs, attempt);
          break;
      }
    }
    *why = "the scanning process hung twice in SANE (no answer within " + std::to_string(boundMs) +
           " ms each time)";
    return false;
  }
  // The process of the last run, ended and reaped by now.
  static pid_t LastChild() { return s_lastChild; }

 private:
  enum Outcome { kDone, kHung, kBroken };
  static inline pid_t s_lastChild = -1;

  [[noreturn]] static void Child(int fd, const std::string& name, const DeviceWork& work) {
    std::vector<ChildScan> scans;
    std::string failed, why;
    // Nothing here is destroyed: SANE is left to the process's end, which is _exit.
    auto* sane = new SaneBackend;
    auto* device = new SaneDevice;
    if (!sane->Init(&why)) {
      failed = "sane_init: " + why;
    } else if (!device->Open(name, &why)) {
      failed = "opening " + name + ": " + why;
    } else {
      failed = work(*device, [&] {
        ChildScan scan;
        scan.m_result = device->Scan(&scan.m_image, &scan.m_strWhy,
                                     [&](double done) { scan.m_progress.push_back(done); });
        scan.m_bNoDocs = device->OutOfDocuments();
        scans.push_back(scan);
        return scan;
      });
    }
    helper::Writer w('r');
    w.Text(failed).Int(static_cast<int32_t>(scans.size()));
    for (const ChildScan& scan : scans) {
      w.Int(scan.m_result).Int(scan.m_bNoDocs).Text(scan.m_strWhy);
      helper::PutImage(w, scan.m_image);
      w.Int(static_cast<int32_t>(scan.m_progress.size()));
      for (double done : scan.m_progress) w.Number(done);
    }
    const std::string bytes = w.Finish();
    for (std::size_t sent = 0; sent < bytes.size();) {
      const ssize_t n = ::write(fd, bytes.data() + sent, bytes.size() - sent);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) ::_exit(3);
      sent += static_cast<std::size_t>(n);
    }
    ::_exit(0);
  }

  static Outcome RunOnce(const std::string& device, const DeviceWork& work, std::vector<ChildScan>* scans,
                         std::string* why, int boundMs) {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) {
      *why = "no pipe";
      return kBroken;
    }
    std::fflush(nullptr);
    const pid_t pid = ::fork();
    if (pid < 0) {
      *why = "no fork";
      return kBroken;
    }
    if (pid == 0) {
      ::close(fds[0]);
      Child(fds[1], device, work);
    }
    s_lastChild = pid;
    ::close(fds[1]);
    // The whole answer is read, not waited for as the pipe's end: a reader the backend forked may
    // hold the pipe open.
    std::string in;
    bool whole = false, ended = false;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(boundMs);
    while (!whole && !ended) {
      const auto left =
          std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now())
              .count();
      if (left <= 0) break;
      pollfd p{fds[0], POLLIN, 0};
      if (::poll(&p, 1, static_cast<int>(left)) <= 0) continue;
      char buffer[65536];
      const ssize_t n = ::read(fds[0], buffer, sizeof(buffer));
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        ended = true;
      } else {
        in.append(buffer, static_cast<std::size_t>(n));
        whole = in.size() >= 4 && in.size() - 4 >= Length(in);
      }
    }
    ::close(fds[0]);
    // The answer is in (or never will be): the child has nothing more to do.
    ::kill(pid, SIGKILL);
    int status = 0;
    ::waitpid(pid, &status, 0);
    if (whole) return Parse(in, scans, why) ? kDone : kBroken;
    if (ended) {
      *why = "the scanning process ended without an answer (see its output above)";
      return kBroken;
    }
    return kHung;
  }

  static std::size_t Length(const std::string& in) {
    const auto* b = reinterpret_cast<const unsigned char*>(in.data());
    return b[0] | b[1] << 8 | b[2] << 16 | static_cast<std::size_t>(b[3]) << 24;
  }

  static bool Parse(const std::string& in, std::vector<ChildScan>* scans, std::string* why) {
    helper::Reader r(in.data() + 5, Length(in) - 1);
    std::string failed;
    int32_t count = 0;
    r.Text(&failed);
    r.Int(&count);
    scans->assign(static_cast<std::size_t>(std::max(count, 0)), ChildScan());
    for (ChildScan& scan : *scans) {
      int32_t result = 0, noDocs = 0, heard = 0;
      r.Int(&result);
      r.Int(&noDocs);
      r.Text(&scan.m_strWhy);
      helper::GetImage(r, &scan.m_image);
      r.Int(&heard);
      scan.m_result = static_cast<SaneDevice::ScanResult>(result);
      scan.m_bNoDocs = noDocs != 0;
      scan.m_progress.assign(static_cast<std::size_t>(std::max(heard, 0)), 0.0);
      for (double& done : scan.m_progress) r.Number(&done);
    }
    if (!r.Ok()) {
      *why = "the scanning process's answer is damaged";
      return false;
    }
    *why = failed;
    return failed.empty();
  }
};

// Our side: a scan's picture through the native transfer's DIB, to the RGB picture the Acquire steps
// make of it.
bool ThroughDib(const ScannedImage& scanned, Picture* picture, int* dibBits) {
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

// Every option the cases touch; the name of the first the device refused, or nothing.
std::string Set(SaneDevice& device, const char* mode, int depth, const char* picture, bool threePass,
                const char* order, int dpi, bool handScanner = false) {
  if (!device.SetStringOption("source", "Flatbed")) return "source";
  if (!device.SetMode(mode)) return "mode";
  if (!device.SetNumberOption("depth", depth)) return "depth";
  if (!device.SetStringOption("test-picture", picture)) return "test-picture";
  if (std::string(mode) == "Color") {
    if (!device.SetNumberOption("three-pass", threePass)) return "three-pass";
    if (threePass && !device.SetStringOption("three-pass-order", order)) return "three-pass-order";
  }
  if (!device.SetResolution(dpi)) return "resolution";
  if (!device.SetNumber("tl-x", 0) || !device.SetNumber("tl-y", 0) || !device.SetNumber("br-x", 80) ||
      !device.SetNumber("br-y", 100))
    return "scan area";
  // Last: a hand scanner has no bottom edge to set.
  if (handScanner && !device.SetNumberOption("hand-scanner", 1)) return "hand-scanner";
  return std::string();
}

class SaneDeviceTest : public ::testing::Test {
 protected:
  // The one scan `work` makes, on test:0 in a child process.
  ChildScan ScanOnce(const DeviceWork& work) {
    std::vector<ChildScan> scans;
    std::string why;
    EXPECT_TRUE(DeviceInChild::Run("test:0", work, &scans, &why)) << why;
    EXPECT_EQ(scans.size(), 1u);
    return scans.empty() ? ChildScan() : scans.front();
  }

  const test::SaneTestConfig& m_config = test::SaneTestConfig::Use();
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
    const ChildScan page = ScanOnce([&](SaneDevice& device, const ScanFn& scan) {
      const std::string refused = Set(device, c.mode, c.depth, c.picture, c.threePass, c.order, dpi);
      if (refused.empty()) scan();
      return refused;
    });
    ASSERT_EQ(page.m_result, SaneDevice::kScanned) << page.m_strWhy;
    int bits = 0;
    ASSERT_TRUE(ThroughDib(page.m_image, &ours, &bits));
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
    const ChildScan page = ScanOnce([&](SaneDevice& device, const ScanFn& scan) {
      const std::string refused =
          Set(device, c.mode, c.depth, "Solid black", false, "", c.dpi, c.handScanner);
      if (refused.empty()) scan();
      return refused;
    });
    ASSERT_EQ(page.m_result, SaneDevice::kScanned) << page.m_strWhy;
    int bits = 0;
    ASSERT_TRUE(ThroughDib(page.m_image, &ours, &bits));
    EXPECT_EQ(ours.m_nWidth, theirs.m_nWidth);
    EXPECT_EQ(ours.m_nHeight, theirs.m_nHeight);
  }
}

// A device that refuses to start gives the reason and no image. (Errors in the middle of a scan are not
// provoked here: the test backend then kills its reader thread asynchronously, which can leave the
// sanitizer's allocator locked and hang the test.)
TEST_F(SaneDeviceTest, RefusedScanGivesTheReasonAndNoImage) {
  std::vector<ChildScan> scans;
  std::string why;
  ASSERT_TRUE(DeviceInChild::Run(
      "test:0",
      [](SaneDevice& device, const ScanFn& scan) {
        if (!device.SetResolution(10)) return std::string("resolution");
        if (!device.SetStringOption("source", "Automatic Document Feeder")) return std::string("source");
        // The test backend's feeder holds ten sheets; the eleventh scan is refused.
        while (scan().m_result == SaneDevice::kScanned) {
        }
        return std::string();
      },
      &scans, &why))
      << why;
  ASSERT_EQ(scans.size(), 11u);
  for (int sheet = 0; sheet < 10; ++sheet) EXPECT_FALSE(scans[sheet].m_image.m_data.empty()) << sheet;
  const ChildScan& refused = scans.back();
  EXPECT_EQ(refused.m_result, SaneDevice::kFailed);
  EXPECT_EQ(refused.m_strWhy, "Document feeder out of documents");
  EXPECT_TRUE(refused.m_bNoDocs);
  EXPECT_TRUE(refused.m_image.m_data.empty());
  EXPECT_EQ(refused.m_image.ToDib(), nullptr);
}

TEST_F(SaneDeviceTest, ProgressRisesToTheWholeOverEveryFrame) {
  // At 200 dpi a frame (629 x 787) takes several reads, so progress is heard within frames too.
  const ChildScan page = ScanOnce([](SaneDevice& device, const ScanFn& scan) {
    const std::string refused = Set(device, "Color", 8, "Color pattern", true, "RGB", 200);
    if (refused.empty()) scan();
    return refused;
  });
  ASSERT_EQ(page.m_result, SaneDevice::kScanned) << page.m_strWhy;
  const std::vector<double>& heard = page.m_progress;
  ASSERT_GT(heard.size(), 6u);
  EXPECT_TRUE(std::is_sorted(heard.begin(), heard.end()));
  EXPECT_NEAR(heard.back(), 1.0, 1e-9);
  EXPECT_LT(heard.front(), 0.33);  // the first of three frames is a third of the whole
}

// The bound itself, on the fake backend's device whose read never returns: the hung process is killed,
// run once more, and the second hang is reported, not waited out.
TEST_F(SaneDeviceTest, AScanThatHangsTwiceIsReportedAsHung) {
  std::vector<ChildScan> scans;
  std::string why;
  const auto work = [](SaneDevice&, const ScanFn& scan) {
    scan();
    return std::string();
  };
  EXPECT_FALSE(DeviceInChild::Run("fwfake:hang", work, &scans, &why, 1000));
  EXPECT_EQ(why, "the scanning process hung twice in SANE (no answer within 1000 ms each time)");
  EXPECT_TRUE(scans.empty());
  ASSERT_GT(DeviceInChild::LastChild(), 0);
  EXPECT_EQ(::kill(DeviceInChild::LastChild(), 0), -1) << "the hung process was left behind";
  // A device that scans is not taken for a hung one, and its failure is its own.
  EXPECT_FALSE(DeviceInChild::Run(
      "test:0", [](SaneDevice&, const ScanFn&) { return std::string("depth"); }, &scans, &why));
  EXPECT_EQ(why, "depth");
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
