#include "html/page_names.h"

#include <gtest/gtest.h>

#include "html/page_plan.h"

namespace fw {
namespace {

TEST(HtmlPagePlan, NamesOnlyUnnamedPages) {
  CFolioweaveDoc doc;
  doc.m_groups = {"Flowers", "", "Birds", ""};
  NameUnnamedPages(doc);
  EXPECT_EQ(doc.m_groups, (GroupTable{"Flowers", "Page 2", "Birds", "Page 4"}));
}

TEST(HtmlPagePlan, PicturePageLiesBesideItsThumbnail) {
  EXPECT_EQ(PicturePagePath("C:\\Photos\\thumbs\\beach_th.jpg"), "C:\\Photos\\thumbs\\beach_th.html");
  EXPECT_EQ(PicturePagePath("/home/u/thumbs/holiday\\beach_th.jpg"), "/home/u/thumbs/holiday\\beach_th.html");
  // Only the last extension is replaced: the dot in my.trip belongs to a folder, and a.b_th keeps
  // its inner dot.
  EXPECT_EQ(PicturePagePath("/home/u/my.trip/a.b_th.bmp"), "/home/u/my.trip/a.b_th.html");
  EXPECT_EQ(PicturePagePath("/home/u/noext"), "/home/u/noext.html");
}

TEST(HtmlPagePlan, FileNamesAreNumberedFromTwoPagesOn) {
  CFolioweaveDoc doc;
  for (int count : {0, 1}) {
    doc.m_groups.assign(static_cast<std::size_t>(count), "");
    EXPECT_EQ(UnframedPageName(doc, 0), "gallery.html");
    EXPECT_EQ(MenuFileName(doc, 0), "gallery_menu.html");
    EXPECT_EQ(PageCount(doc), 1);
  }
  doc.m_groups.assign(2, "");
  EXPECT_EQ(UnframedPageName(doc, 0), "gallery_page0.html");
  EXPECT_EQ(UnframedPageName(doc, 1), "gallery_page1.html");
  EXPECT_EQ(MenuFileName(doc, 1), "gallery_menu_page1.html");
  EXPECT_EQ(PageCount(doc), 2);
}

TEST(HtmlPagePlan, PageNameSuffixNeedsSeparatePagesAndTwoPages) {
  CFolioweaveDoc doc;
  struct Row {
    int m_bSeparate;
    int m_nCount;
    const char* m_pszSuffix;
  } rows[] = {{0, 2, ""}, {1, 1, ""}, {1, 2, " - B"}};
  for (const Row& row : rows) {
    doc.m_bSeparatePages = row.m_bSeparate;
    doc.m_groups = {"A", "B"};
    doc.m_groups.resize(static_cast<std::size_t>(row.m_nCount));
    EXPECT_EQ(PageNameSuffix(doc, 1), row.m_pszSuffix) << row.m_bSeparate << " " << row.m_nCount;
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
    doc.m_groups.assign(static_cast<std::size_t>(row.m_nGroups), "");
    EXPECT_EQ(ViewPagePath(doc), row.m_pszPage);
  }
}

}  // namespace
}  // namespace fw
