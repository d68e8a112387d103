#include "html/page_geometry.h"

#include <gtest/gtest.h>

namespace fw {
namespace {

PictureRecord Thumb(int cx, int cy, int group = 0) {
  PictureRecord record;
  record.m_nThumbCx = cx;
  record.m_nThumbCy = cy;
  record.m_nGroup = group;
  return record;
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
}

}  // namespace
}  // namespace fw
