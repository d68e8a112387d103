#include "html/page_plan.h"

#include <gtest/gtest.h>

#include <sstream>

#include "html/page_fragments.h"

namespace fw {
namespace {

std::string Url(const std::string& text) {
  std::ostringstream out;
  WriteUrl(out, text);
  return out.str();
}

TEST(HtmlWriteUrl, TurnsBackslashesAndEncodesWhatBreaksALink) {
  struct Row {
    const char* m_pszText;
    const char* m_pszUrl;
  };
  const Row rows[] = {
      {"beach_th.jpg", "beach_th.jpg"},                                      // plain names are untouched
      {"holiday\\beach_th.jpg", "holiday/beach_th.jpg"},                     // backslash becomes slash
      {"..\\..\\holiday/beach.jpg", "../../holiday/beach.jpg"},              // mixed separators
      {"C:\\Photos\\beach.jpg", "C:/Photos/beach.jpg"},                      // another drive, absolute
      {"my photo (1)+&=;,.jpg", "my photo (1)+&=;,.jpg"},                    // other printable ASCII stays
      {"\xC3\xA9t\xC3\xA9.jpg", "%C3%A9t%C3%A9.jpg"},                        // UTF-8 bytes, upper-case hex
      {"a#b.jpg", "a%23b.jpg"},                                              // "#" would cut the link
      {"50%.jpg", "50%25.jpg"},                                              // "%" would start an escape
      {"it's.jpg", "it%27s.jpg"},                                            // "'" would end a script string
      {"\"q\"?.jpg", "%22q%22%3F.jpg"},                                      // quote and query mark
      {"http://example.com/a b?x=1#top", "http://example.com/a b?x=1#top"},  // a web address as typed
      {"https://h/caf\xC3\xA9", "https://h/caf\xC3\xA9"},                    // also its UTF-8
      {"file:///home/u/index.html", "file:///home/u/index.html"},            // any scheme
      {"http://host\\a.html", "http://host/a.html"},                         // backslashes still turn
      {"C://photos/#1.jpg", "C://photos/%231.jpg"},                          // a drive letter is no scheme
      {"../x://a#b", "../x://a%23b"},                                        // nor is a relative path
      {"", ""},
  };
  for (const Row& row : rows) EXPECT_EQ(Url(row.m_pszText), row.m_pszUrl) << row.m_pszText;
}

TEST(HtmlWriteUrl, AltTextEscapesOnlyTheQuote) {
  std::ostringstream out;
  WriteAltText(out, "holiday\\say \"hi\" & 50%.jpg");
  EXPECT_EQ(out.str(), "holiday\\say &quot;hi&quot; & 50%.jpg");
}

TEST(HtmlPagePlan, NamesOnlyUnnamedPages) {
  CFolioweaveDoc doc;
  doc.m_groups = {"Flowers", "", "Birds", ""};
  doc.m_nGroupCount = 4;
  NameUnnamedPages(doc);
  EXPECT_EQ(doc.m_groups, (GroupTable{"Flowers", "Page 2", "Birds", "Page 4"}));
}

TEST(HtmlPagePlan, PicturePageLiesBesideItsThumbnail) {
  EXPECT_EQ(PicturePagePath("C:\\Photos\\thumbs\\beach_th.jpg"), "C:\\Photos\\thumbs\\beach_th.html");
  EXPECT_EQ(PicturePagePath("/home/u/thumbs/holiday\\beach_th.jpg"), "/home/u/thumbs/holiday\\beach_th.html");
  EXPECT_EQ(PicturePagePath("/home/u/my.trip/a.b_th.bmp"), "/home/u/my.trip/a.b_th.html");
  EXPECT_EQ(PicturePagePath("/home/u/noext"), "/home/u/noext.html");
}

TEST(HtmlPagePlan, FileNamesAreNumberedFromTwoPagesOn) {
  CFolioweaveDoc doc;
  for (int count : {0, 1}) {
    doc.m_nGroupCount = count;
    EXPECT_EQ(UnframedPageName(doc, 0), "gallery.html");
    EXPECT_EQ(MenuFileName(doc, 0), "gallery_menu.html");
    EXPECT_EQ(PageCount(doc), 1);
  }
  doc.m_nGroupCount = 2;
  EXPECT_EQ(UnframedPageName(doc, 0), "gallery_page0.html");
  EXPECT_EQ(UnframedPageName(doc, 1), "gallery_page1.html");
  EXPECT_EQ(MenuFileName(doc, 1), "gallery_menu_page1.html");
  EXPECT_EQ(PageCount(doc), 2);
}

TEST(HtmlPagePlan, PageNameSuffixNeedsSeparatePagesAndTwoPages) {
  CFolioweaveDoc doc;
  doc.m_groups = {"A", "B"};
  struct Row {
    int m_bSeparate;
    int m_nCount;
    const char* m_pszSuffix;
  } rows[] = {{0, 2, ""}, {1, 1, ""}, {1, 2, " - B"}};
  for (const Row& row : rows) {
    doc.m_bSeparatePages = row.m_bSeparate;
    doc.m_nGroupCount = row.m_nCount;
    EXPECT_EQ(PageNameSuffix(doc, 1), row.m_pszSuffix) << row.m_bSeparate << " " << row.m_nCount;
  }
}

TEST(HtmlGeometry, PageAndTableWidth) {
  struct Row {
    int m_nChoice;
    int m_nCustom;
    int m_nPage;
    int m_nTable;
  } rows[] = {
      {0, 5, 640, 576},   {1, 5, 800, 736},   {2, 5, 1024, 960},
      {3, 500, 500, 436}, {7, 900, 900, 836},  // any other choice is the custom width
      {3, 64, 64, 1},                          // 64 or less leaves a table width of 1
      {3, 65, 65, 1},     {3, -100, -100, 1},
  };
  for (const Row& row : rows) {
    GallerySettings settings;
    settings.m_nPageWidthChoice = row.m_nChoice;
    settings.m_nCustomWidth = row.m_nCustom;
    EXPECT_EQ(PageWidth(settings), row.m_nPage) << row.m_nChoice;
    EXPECT_EQ(TableWidth(settings), row.m_nTable) << row.m_nChoice << " " << row.m_nCustom;
  }
}

TEST(HtmlGeometry, ColumnCount) {
  struct Row {
    int m_nTable;
    uint32_t m_nWidest;
    int m_nSpacing;
    uint32_t m_nColumns;
  } rows[] = {
      {576, 64, 32, 6},   {736, 64, 32, 7}, {960, 64, 32, 10},  // the three fixed widths
      {736, 100, 0, 7},                                         // rounded down
      {1, 64, 32, 1},                                           // never fewer than one
      {736, 0, 0, 1},                                           // nothing to divide by
      {736, 64, -64, 1},                                        // the sum wraps to 0
      {736, 10, -5, 147},                                       // unsigned arithmetic
      {736, 0, -1, 1},                                          // a huge divisor gives 0, then 1
  };
  for (const Row& row : rows)
    EXPECT_EQ(ColumnCount(row.m_nTable, row.m_nWidest, row.m_nSpacing), row.m_nColumns)
        << row.m_nTable << " " << row.m_nWidest << " " << row.m_nSpacing;
}

PictureRecord Thumb(int cx, int cy, int group = 0) {
  PictureRecord record;
  record.m_nThumbCx = cx;
  record.m_nThumbCy = cy;
  record.m_nGroup = group;
  return record;
}

TEST(HtmlGeometry, UnknownSizesStayOutOfWidthsAndHeights) {
  const PictureList pictures = {Thumb(64, 48), Thumb(-1, -1), Thumb(100, 30), Thumb(0, 0)};
  const std::vector<std::size_t> all = {0, 1, 2, 3};
  EXPECT_EQ(WidestThumbnail(pictures, all), 100u);
  EXPECT_EQ(WidestThumbnail(pictures, {1}), 0u);
  EXPECT_EQ(RowHeight(pictures, all, 0, 4, 32), 80u);
  EXPECT_EQ(RowHeight(pictures, all, 1, 2, 32), 32u);  // only an unknown size: the spacing
  EXPECT_EQ(RowHeight(pictures, all, 2, 4, 32), 62u);  // the row's own pictures only
  EXPECT_EQ(RowHeight(pictures, all, 0, 1, -50), 4294967294u);
}

TEST(HtmlGeometry, CentringCells) {
  struct Row {
    uint32_t m_nColumns;
    std::size_t m_nLeft;
    uint32_t m_nCells;
  } rows[] = {
      {7, 10, 0}, {7, 7, 0},  // a full row is not centred
      {7, 3, 2},  {7, 2, 2}, {7, 1, 3}, {3, 1, 1}, {3, 2, 0}, {1, 1, 0}, {9, 1, 4},
  };
  for (const Row& row : rows)
    EXPECT_EQ(CentringCells(row.m_nColumns, row.m_nLeft), row.m_nCells)
        << row.m_nColumns << " " << row.m_nLeft;
}

TEST(HtmlGeometry, MenuWidthCoversEveryPageButOnlyWalkedRecords) {
  CFolioweaveDoc doc;
  doc.m_pictures = {Thumb(64, 48, 0), Thumb(-1, -1, 1), Thumb(90, 20, 1), Thumb(200, 20, 1)};
  doc.m_images.resize(3);  // the fourth record has no image entry and is not written
  doc.m_nHorzSpacing = 32;
  EXPECT_EQ(MenuWidth(doc), 122u);
  EXPECT_EQ(MenuFrameWidth(MenuWidth(doc)), 138u);
  EXPECT_EQ(PageRecordIndices(doc, 1), (std::vector<std::size_t>{1, 2}));
  EXPECT_EQ(FirstRecordOfPage(doc, 1), 1u);
  EXPECT_EQ(FirstRecordOfPage(doc, 5), 3u);
}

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

TEST(HtmlPagePlan, ViewOpensTheFirstUnframedPageElseTheFrameset) {
  CFolioweaveDoc doc;
  doc.m_strThumbDir = "/home/u/thumbs/";
  struct Row {
    int m_bNoFrames, m_bFrames, m_nGroups;
    const char* m_pszPage;
  } rows[] = {
      {1, 0, 1, "/home/u/thumbs/gallery.html"},
      {1, 1, 1, "/home/u/thumbs/gallery.html"},
      {1, 1, 3, "/home/u/thumbs/gallery_page0.html"},
      {0, 1, 3, "/home/u/thumbs/gallery_frames.html"},
      {0, 0, 1, ""},
  };
  for (const Row& row : rows) {
    doc.m_bNoFrames = row.m_bNoFrames;
    doc.m_bFrames = row.m_bFrames;
    doc.m_nGroupCount = row.m_nGroups;
    EXPECT_EQ(ViewPagePath(doc), row.m_pszPage);
  }
}

}  // namespace
}  // namespace fw
