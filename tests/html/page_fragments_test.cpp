/*
 * Checks the pieces the HTML pages are put together from: the body tag, the heading, the measuring
 * of an image and the height of the title frame. ProbeImage yields the ImageProbe that
 * WriteHeading and TitleFrameHeight work from. Their tests fill in a probe by hand, so only the
 * test of ProbeImage itself needs files on disk. The written HTML is compared whole, so a changed
 * space or line break fails.
 */
#include "html/page_fragments.h"

#include <gtest/gtest.h>

#include <sstream>

#include "bmp_fixture.h"
#include "html/html_page.h"
#include "test_support.h"

namespace fw {
namespace {

TEST(HtmlBodyTag, WritesOnlyWhatDiffersFromTheDefaults) {
  struct Row {
    const char* m_pszWhat;
    // The value as a whole is compared with the default, but only its low 24 bits are written:
    // 0x01FFFFFF differs from 0xFFFFFF and so gives a BGCOLOR of ffffff.
    uint32_t m_crBackground, m_crText, m_crLink, m_crVisited;
    // Written relative to the output folder, so /home/u/photos/bg.jpg becomes ../bg.jpg. A path on
    // another drive shares nothing with that folder and stays whole, with forward slashes. A "#"
    // becomes %23, as it would otherwise begin a fragment; a space is kept.
    const char* m_pszBackground;
    const char* m_pszLine;
  } rows[] = {
      {"defaults", 0xFFFFFF, 0x000000, 0x0000FF, 0x800080, "", "<BODY>\n"},
      {"dark green background", 0x006400, 0x000000, 0x0000FF, 0x800080, "", "<BODY BGCOLOR=\"006400\">\n"},
      {"grey background", 0xC0C0C0, 0x000000, 0x0000FF, 0x800080, "", "<BODY BGCOLOR=\"c0c0c0\">\n"},
      {"blue text", 0xFFFFFF, 0x0000FF, 0x0000FF, 0x800080, "", "<BODY TEXT=\"0000ff\">\n"},
      {"red links", 0xFFFFFF, 0x000000, 0xFF0000, 0x800080, "", "<BODY LINK=\"ff0000\">\n"},
      {"black visited", 0xFFFFFF, 0x000000, 0x0000FF, 0x000000, "", "<BODY VLINK=\"000000\">\n"},
      {"bits above the colour", 0x01FFFFFF, 0x000000, 0x0000FF, 0x800080, "", "<BODY BGCOLOR=\"ffffff\">\n"},
      {"all, in order", 0x000001, 0x000002, 0x000003, 0x000004, "/home/u/photos/bg.jpg",
       "<BODY BACKGROUND=\"../bg.jpg\" BGCOLOR=\"000001\" TEXT=\"000002\" LINK=\"000003\" "
       "VLINK=\"000004\">\n"},
      {"background on another drive", 0xFFFFFF, 0x000000, 0x0000FF, 0x800080, "D:\\web\\bg.jpg",
       "<BODY BACKGROUND=\"D:/web/bg.jpg\">\n"},
      {"background in the base", 0xFFFFFF, 0x000000, 0x0000FF, 0x800080, "/home/u/photos/thumbs/b g#1.jpg",
       "<BODY BACKGROUND=\"b g%231.jpg\">\n"},
  };
  for (const Row& row : rows) {
    GallerySettings settings;
    settings.m_crBackground = row.m_crBackground;
    settings.m_crText = row.m_crText;
    settings.m_crLink = row.m_crLink;
    settings.m_crVisited = row.m_crVisited;
    settings.m_strBackgroundImage = row.m_pszBackground;
    std::ostringstream out;
    WriteBodyTag(out, settings, "/home/u/photos/thumbs/", false);
    EXPECT_EQ(out.str(), row.m_pszLine) << row.m_pszWhat;
  }
}

TEST(HtmlBodyTag, BlankLineFirstForTheBlankPage) {
  std::ostringstream out;
  WriteBodyTag(out, GallerySettings(), "/x/", true);
  EXPECT_EQ(out.str(), "\n<BODY>\n");
}

TEST(HtmlHeading, TextOrImage) {
  GallerySettings settings;
  ImageProbe probe;
  // The link is one "../" for each level of depth followed by the tail, here ../title.jpg.
  probe.m_strTail = "title.jpg";
  probe.m_nDepth = 1;
  struct Row {
    // 0 writes the heading as text; the row with mode 5 shows that other values mean an image.
    int m_nTitleMode;
    int m_nCx, m_nCy;
    const char* m_pszBlock;
  } rows[] = {
      {0, 300, 60, "\n<CENTER>\n\t<H2>Heading</H2>\n"},
      {1, 300, 60, "\n<CENTER>\n\t<IMG SRC=\"../title.jpg\"WIDTH=300 HEIGHT=60 BORDER=0>\n"},
      {1, 0, 0, "\n<CENTER>\n\t<IMG SRC=\"../title.jpg\" BORDER=0>\n"},    // unreadable
      {5, 300, 0, "\n<CENTER>\n\t<IMG SRC=\"../title.jpg\" BORDER=0>\n"},  // both sizes are needed
  };
  for (const Row& row : rows) {
    settings.m_nTitleMode = row.m_nTitleMode;
    probe.m_nWidth = row.m_nCx;
    probe.m_nHeight = row.m_nCy;
    std::ostringstream out;
    WriteHeading(out, settings, probe);
    EXPECT_EQ(out.str(), row.m_pszBlock);
  }
}

TEST(HtmlProbeImage, MeasuresWithTheReaderTheFirstBytesSelect) {
  test::TempDir dir;
  const std::string thumbs = dir.path() + "photos/thumbs/";
  test::WriteBytes(dir.path() + "photos/title.bmp", test::Bmp24Bytes(30, 12));
  // Where the file system ignores letter case this is the file written just above. Both have the
  // same content, so both rows hold either way.
  test::WriteBytes(dir.path() + "photos/TITLE.BMP", test::Bmp24Bytes(30, 12));
  // Bitmap bytes under a JPEG name, with a size of their own so that the row cannot pass by
  // measuring another file.
  test::WriteBytes(dir.path() + "photos/title.jpg", test::Bmp24Bytes(31, 13));
  test::WriteBytes(thumbs + "t.bmp", test::Bmp24Bytes(7, 5));
  struct Row {
    std::string m_strPath;
    int m_nCx, m_nCy;
    const char* m_pszTail;
    // Levels to climb from the thumbnail folder: 1 for a file in photos/, 0 for one in the folder
    // itself. A path with nothing in common also has 0, and its tail is the whole path.
    int m_nDepth;
  } rows[] = {
      {dir.path() + "photos/title.bmp", 30, 12, "title.bmp", 1},
      {dir.path() + "photos/TITLE.BMP", 30, 12, "TITLE.BMP", 1},  // any letter case
      {dir.path() + "photos/title.jpg", 31, 13, "title.jpg", 1},  // a bitmap whatever its name says
      {dir.path() + "photos/missing.jpg", 0, 0, "missing.jpg", 1},
      {thumbs + "t.bmp", 7, 5, "t.bmp", 0},           // in the output directory itself
      {"D:\\art\\t.jpg", 0, 0, "D:\\art\\t.jpg", 0},  // nothing in common: unchanged
  };
  for (const Row& row : rows) {
    // Tail and depth come from the path alone, so a missing file still has them and only its size
    // is 0.
    const ImageProbe probe = ProbeImage(row.m_strPath, thumbs);
    EXPECT_EQ(probe.m_nWidth, row.m_nCx) << row.m_strPath;
    EXPECT_EQ(probe.m_nHeight, row.m_nCy) << row.m_strPath;
    EXPECT_EQ(probe.m_strTail, row.m_pszTail);
    EXPECT_EQ(probe.m_nDepth, row.m_nDepth) << row.m_strPath;
  }
}

// The result is the larger of the set height and the image's, 120 for 64 and 120, but only when
// the heading is an image of known size. A plain maximum would turn the set height of -5 into 0
// for an unreadable image.
TEST(HtmlGeometry, TitleFrameHeight) {
  struct Row {
    int m_nTitleMode;
    int m_nFrameHeight;
    int m_nImageCx, m_nImageCy;
    int m_nHeight;
  } rows[] = {
      {1, 64, 300, 120, 120},  // a taller heading image widens the frame
      {1, 64, 300, 40, 64},    // a lower one does not
      {0, 64, 300, 120, 64},   // a text heading keeps the set height
      {1, -5, 0, 0, -5},       // an unreadable image has no known height
      {2, 10, 5, 11, 11},      // any mode other than 0 is an image
  };
  for (const Row& row : rows) {
    GallerySettings settings;
    settings.m_nTitleMode = row.m_nTitleMode;
    settings.m_nFrameHeight = row.m_nFrameHeight;
    ImageProbe probe;
    probe.m_nWidth = row.m_nImageCx;
    probe.m_nHeight = row.m_nImageCy;
    EXPECT_EQ(TitleFrameHeight(settings, probe), row.m_nHeight) << row.m_nTitleMode << " " << row.m_nImageCy;
  }
}

}  // namespace
}  // namespace fw
