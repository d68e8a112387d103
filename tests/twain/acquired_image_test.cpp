/*
 * Follows an acquired image from its DIB to a listed JPEG file. AcquiredRasterImage turns the DIB
 * into 24-bit RGB; SaveAcquiredImage then hands a form to a callback that plays the user, and the
 * callback's true or false means OK or Cancel. After OK the form's name and size decide what is
 * written, and the caller gets either the file's name or no name. The form's own name proposal and
 * size arithmetic are tested first, without any image.
 */
#include "twain/acquired_image.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <vector>

#include "document/image_list_edit.h"
#include "image/image_file.h"
#include "test_support.h"
#include "twain/acquired_image_form.h"

namespace fw {
namespace {

TEST(AcquiredImageForm, ProposesTheFirstFreeName) {
  struct Case {
    std::vector<std::string> present;
    std::string expected;
    const char* why;
  } cases[] = {
      {{}, "img0.jpg", "empty directory"},
      {{"img0.jpg", "img1.jpg"}, "img2.jpg", "two taken"},
      {{"img0.jpg", "img2.jpg"}, "img1.jpg", "the gap is filled"},
      {{"img1.jpg"}, "img0.jpg", "img0 is free"},
      {{"img0.jpeg", "IMG0.jpg"}, "img0.jpg", "only the exact name counts"},
  };
  for (const Case& c : cases) {
    // A new directory for each case keeps one case's files from taking names in the next. The
    // IMG0.jpg case needs a file system that tells upper from lower case.
    test::TempDir dir;
    for (const auto& name : c.present) test::WriteFile(dir / name, "x");
    EXPECT_EQ(AcquiredImageForm::ProposeFileName(dir.path()), dir.path() + c.expected) << c.why;
  }
}

TEST(AcquiredImageForm, DirectoryWithoutSeparatorRunsIntoTheName) {
  test::TempDir dir;
  std::string directory = dir.path();
  // TempDir's path ends in "/", and without it the proposal lands beside the directory instead of
  // inside it: ".../abc" gives ".../abcimg0.jpg". Callers must pass the separator.
  directory.pop_back();
  EXPECT_EQ(AcquiredImageForm::ProposeFileName(directory), directory + "img0.jpg");
}

TEST(AcquiredImageForm, SizeKeepsTheAcquiredRatio) {
  AcquiredImageForm form(1200, 900, "img0.jpg");
  EXPECT_EQ(form.m_nQuality, 80);
  std::string width = "1200", height = "900";
  // An edit that is rewritten reports its change at once, as a text box does; the form ignores it.
  std::function<void(const std::string&)> setWidth, setHeight;
  // Both functions are declared before either is assigned because each lambda captures the other
  // by reference and calls it through the form.
  setHeight = [&](const std::string& t) {
    height = t;
    form.HeightTextChanged(t, setWidth);
  };
  setWidth = [&](const std::string& t) {
    width = t;
    form.WidthTextChanged(t, setHeight);
  };
  setWidth("600");
  EXPECT_EQ(height, "450");
  // 100 * 1200 / 900 is 133.3, cut to 133. If the echoed width change were acted on, 133 * 900 /
  // 1200 would turn the typed height into 99, which is why the form ignores changes while it is
  // updating.
  setHeight("100");
  EXPECT_EQ(width, "133");
  // An emptied box counts as 0, so the other side becomes 0 too.
  setWidth("");
  EXPECT_EQ(height, "0");
  EXPECT_EQ(form.m_nWidth, 1200);  // the fields keep the acquired size until OK
  EXPECT_EQ(form.m_nHeight, 900);
  EXPECT_FALSE(form.m_bUpdating);
}

TEST(AcquiredImageForm, TextsAreReadAsAtoiReadsThem) {
  struct Case {
    const char* text;
    int value;
  } cases[] = {{"", 0},    {"abc", 0}, {"12px", 12}, {"  7", 7},
               {"-5", -5}, {"+9", 9},  {"007", 7},   {"99999999999999", 2147483647}};
  for (const Case& c : cases) EXPECT_EQ(AcquiredImageForm::LeadingInt(c.text), c.value) << c.text;
  // The product, about 1.9 million million, does not fit in 32 bits, though the quotient does:
  // 2147483647 * 900 / 1200 is 1610612735.25, cut down.
  EXPECT_EQ(AcquiredImageForm::Proportional(2147483647, 900, 1200), 1610612735);  // no overflow
  // A zero divisor gives 0 instead of a division fault.
  EXPECT_EQ(AcquiredImageForm::Proportional(5, 1, 0), 0);
}

// A 4 x 2 8-bit DIB with two colours: left half red, right half blue.
GlobalHandle Indexed8Dib() {
  // 56 bytes: a 40-byte header, two 4-byte table entries and two rows of four pixels, which need
  // no padding.
  std::vector<uint8_t> b(40 + 2 * 4 + 2 * 4);
  const int32_t head[] = {40, 4, 2};
  std::memcpy(b.data(), head, sizeof(head));
  // Planes and bits per pixel are 16-bit little-endian fields, so setting the low byte is enough.
  b[12] = 1;
  b[14] = 8;
  // Left at 0 this would mean a full table of 256 entries, and the pixels would no longer be
  // expected at byte 48.
  b[32] = 2;                                             // colours used
  const uint8_t table[] = {0, 0, 255, 0, 255, 0, 0, 0};  // red, blue (B, G, R, 0)
  std::memcpy(b.data() + 40, table, sizeof(table));
  // Both rows are alike, so this image cannot show whether rows are flipped.
  const uint8_t rows[] = {0, 0, 1, 1, 0, 0, 1, 1};
  std::memcpy(b.data() + 48, rows, sizeof(rows));
  GlobalHandle h = GlobalAlloc(b.size());
  std::memcpy(GlobalLock(h), b.data(), b.size());
  GlobalUnlock(h);
  return h;
}

TEST(AcquiredImage, IndexedDibBecomesColour) {
  DibImage dib;
  auto image = AcquiredRasterImage(dib, Indexed8Dib());
  ASSERT_TRUE(image);
  EXPECT_EQ(image->m_nBitsPerPixel, 24);
  EXPECT_EQ((std::vector<uint8_t>(image->Row(0), image->Row(0) + 12)),
            (std::vector<uint8_t>{255, 0, 0, 255, 0, 0, 0, 0, 255, 0, 0, 255}));
  EXPECT_NE(dib.m_hDib, nullptr);  // the frame keeps the DIB
  EXPECT_EQ(AcquiredRasterImage(dib, nullptr), nullptr);
}

TEST(AcquiredImage, IndexedDibsTakeTheirTableColours) {
  using Bytes = std::vector<uint8_t>;
  // In the first case 0xa0 is 101 in its top three bits, so the pixels take entries 1, 0, 1; its
  // colours-used field is 0, which means both entries. In the second, 0xf2 gives entry 15, then
  // entry 2: bytes 46, 47, 48 and 7, 8, 9 of the table, turned from B, G, R to R, G, B. The third
  // states one colour, so index 7 has no entry.
  struct Case {
    Bytes dib;
    Bytes rgb;  // top row first
    const char* why;
  } cases[] = {
      {{40, 0, 0, 0, 3, 0, 0, 0, 1, 0, 0, 0, 1, 0, 1,   0,   0,   0, 0,  0,  0,  0, 0,    0, 0, 0,
        0,  0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 255, 255, 255, 0, 10, 20, 30, 0, 0xa0, 0, 0, 0},
       {30, 20, 10, 255, 255, 255, 30, 20, 10},
       "1 bit, most significant first"},
      {{12, 0,  0,  0,  2,  0,  1,  0,  1,  0,  4,  0,  1,  2,  3,  4,  5,    6,  7,  8,  9,  10,
        11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27,   28, 29, 30, 31, 32,
        33, 34, 35, 36, 37, 38, 39, 40, 41, 42, 43, 44, 45, 46, 47, 48, 0xf2, 0,  0,  0},
       {48, 47, 46, 9, 8, 7},
       "4 bits after a core header's 3-byte entries"},
      {{40, 0, 0, 0, 2, 0, 0, 0, 1, 0, 0, 0, 1, 0, 8, 0, 0, 0, 0, 0, 0, 0, 0, 0,
        0,  0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 1, 2, 3, 0, 0, 7, 0, 0},
       {3, 2, 1, 0, 0, 0},
       "an index beyond the table is black"},
  };
  for (const Case& c : cases) {
    GlobalHandle h = GlobalAlloc(c.dib.size());
    std::memcpy(GlobalLock(h), c.dib.data(), c.dib.size());
    GlobalUnlock(h);
    DibImage dib;
    auto image = AcquiredRasterImage(dib, h);
    ASSERT_TRUE(image) << c.why;
    EXPECT_EQ(image->m_nChannels, 3) << c.why;
    // The whole buffer is compared, so this also checks that rows carry no padding: three pixels
    // give 9 bytes, not 12.
    EXPECT_EQ(Bytes(image->m_pBits.get(), image->m_pBits.get() + image->m_nSize), c.rgb) << c.why;
  }
}

TEST(AcquiredImage, OkWritesTheChosenSizeAndTheSameNameIsListedOnce) {
  test::TempDir dir;
  // The list outlives both rounds, so the second save overwrites scan.jpg and offers the same name
  // to the list again.
  ImageList list;
  for (int round = 0; round < 2; ++round) {
    DibImage dib;
    auto image = AcquiredRasterImage(dib, Indexed8Dib());
    ASSERT_TRUE(image);
    // Starts at a value the form does not propose, so the check for 80 also shows that the
    // callback ran.
    int quality = -1;
    auto name = SaveAcquiredImage(*image, dir.path(), [&](AcquiredImageForm& form) {
      quality = form.m_nQuality;
      form.m_strFileName = dir / "scan.jpg";
      // 8 x 3 breaks the 4 x 2 ratio on purpose: the ratio is kept only while typing, and the save
      // takes both fields as they stand.
      form.m_nWidth = 8;
      form.m_nHeight = 3;
      return true;
    });
    ASSERT_TRUE(name);
    EXPECT_EQ(quality, 80);
    AddImage(list, *name, "", dir.path());
    auto written = ReadImageFile(*name, ImageFormat::kJpeg);
    ASSERT_TRUE(written);
    EXPECT_EQ(written->m_nWidth, 8);
    EXPECT_EQ(written->m_nHeight, 3);
  }
  ASSERT_EQ(list.size(), 1u);
  // The form held the full path; the list keeps it relative to the directory given to AddImage.
  EXPECT_EQ(list[0].m_strPath, "scan.jpg");
}

TEST(AcquiredImage, CancelWritesNothing) {
  test::TempDir dir;
  DibImage dib;
  auto image = AcquiredRasterImage(dib, Indexed8Dib());
  EXPECT_FALSE(SaveAcquiredImage(*image, dir.path(), [](AcquiredImageForm&) { return false; }));
  // img0.jpg is the name the form proposes in an empty directory, so it is where a file would have
  // appeared.
  EXPECT_FALSE(test::FileExists(dir / "img0.jpg"));
}

TEST(AcquiredImage, ProposedNameIsTheNextFree) {
  test::TempDir dir;
  test::WriteFile(dir / "img0.jpg", "x");
  DibImage dib;
  auto image = AcquiredRasterImage(dib, Indexed8Dib());
  auto name = SaveAcquiredImage(*image, dir.path(), [](AcquiredImageForm& form) {
    form.m_nQuality = 0;  // handed on unchanged
    return true;
  });
  EXPECT_EQ(*name, dir / "img1.jpg");
  EXPECT_TRUE(test::FileExists(dir / "img1.jpg"));
}

// A scan that cannot be written is not listed: the reason is reported and no name comes back, so the
// window adds nothing.
TEST(AcquiredImage, WhatCannotBeWrittenIsReportedNotListed) {
  test::TempDir dir;
  test::WriteFile(dir / "blocker", "a file where a folder should be");
  struct Case {
    int width;
    int height;
    std::string name;      // below the temporary folder
    std::string reported;  // "DIR" stands for it
    const char* why;
  } cases[] = {
      {0, 3, "scan.jpg", "Width must be 1 to 65500 pixels.", "width 0"},
      {8, 0, "scan.jpg", "Height must be 1 to 65500 pixels.", "height 0"},
      {8, 65501, "scan.jpg", "Height must be 1 to 65500 pixels.", "taller than JPEG allows"},
      {8, 3, "", "Give the image a file name.", "no name"},
      {8, 3, "gone/scan.jpg", "The folder DIRgone/ does not exist.", "no such folder"},
      {8, 3, "blocker/scan.jpg", "The folder DIRblocker/ does not exist.", "a file, not a folder"},
  };
  for (const Case& c : cases) {
    DibImage dib;
    auto image = AcquiredRasterImage(dib, Indexed8Dib());
    ASSERT_TRUE(image);
    std::vector<std::string> reports;
    auto name = SaveAcquiredImage(
        *image, dir.path(),
        [&](AcquiredImageForm& form) {
          // An empty name leaves just the directory with its closing "/", and that must count as
          // no file name.
          form.m_strFileName = dir / c.name;
          form.m_nWidth = c.width;
          form.m_nHeight = c.height;
          return true;
        },
        [&](const std::string& why) { reports.push_back(why); });
    EXPECT_FALSE(name) << c.why;
    std::string expected = c.reported;
    // The temporary path is known only at run time, so it is put into the expected text here.
    if (auto at = expected.find("DIR"); at != std::string::npos) expected.replace(at, 3, dir.path());
    // Comparing whole vectors also requires exactly one report per refusal.
    EXPECT_EQ(reports, std::vector<std::string>{expected}) << c.why;
    EXPECT_FALSE(test::FileExists(dir / "scan.jpg")) << c.why;
  }
}

TEST(AcquiredImage, FailedWriteIsReportedNotListed) {
  test::TempDir dir;
  // A folder where the file should go: the write cannot replace it.
  ASSERT_EQ(mkdir((dir / "scan.jpg").c_str(), 0755), 0);
  DibImage dib;
  auto image = AcquiredRasterImage(dib, Indexed8Dib());
  std::vector<std::string> reports;
  auto name = SaveAcquiredImage(
      *image, dir.path(),
      [&](AcquiredImageForm& form) {
        // Only the name is changed; the size stays valid, so the failure comes from the write
        // itself and not from the checks before it.
        form.m_strFileName = dir / "scan.jpg";
        return true;
      },
      [&](const std::string& why) { reports.push_back(why); });
  EXPECT_FALSE(name);
  ASSERT_EQ(reports.size(), 1u);
  // rfind from position 0 tests for a prefix; the reason after the colon is left open.
  EXPECT_EQ(reports[0].rfind("Cannot write file " + (dir / "scan.jpg") + ": ", 0), 0u) << reports[0];
}

// The proposed name is tested by opening it, which a dangling link planted in a downloaded gallery's
// folder fails: the scan then replaces the link and creates nothing where it pointed.
TEST(AcquiredImage, ALinkAtTheProposedNameIsReplacedNotWrittenThrough) {
  test::TempDir dir;
  ::mkdir((dir / "photos").c_str(), 0755);
  ::mkdir((dir / "autostart").c_str(), 0755);
  // The link's target is never created, so the link dangles and opening img0.jpg fails as if the
  // name were free.
  ASSERT_EQ(::symlink((dir / "autostart/evil.desktop").c_str(), (dir / "photos/img0.jpg").c_str()), 0);
  DibImage dib;
  auto image = AcquiredRasterImage(dib, Indexed8Dib());
  auto name = SaveAcquiredImage(*image, dir / "photos/", [](AcquiredImageForm&) { return true; });
  ASSERT_TRUE(name);
  EXPECT_EQ(*name, dir / "photos/img0.jpg");
  EXPECT_FALSE(test::FileExists(dir / "autostart/evil.desktop"));
  struct stat st;
  // lstat looks at the entry itself, where stat would follow a link and could report a regular
  // file at its target.
  ASSERT_EQ(::lstat((dir / "photos/img0.jpg").c_str(), &st), 0);
  EXPECT_TRUE(S_ISREG(st.st_mode));
  EXPECT_TRUE(ReadImageFile(*name, ImageFormat::kJpeg));
}

}  // namespace
}  // namespace fw
