#include "html/page_plan.h"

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

TEST(HtmlPagePlan, RecordsOfAPageAreOnlyWalkedRecords) {
  CFolioweaveDoc doc;
  doc.m_pictures = {Thumb(64, 48, 0), Thumb(-1, -1, 1), Thumb(90, 20, 1), Thumb(200, 20, 1)};
  doc.m_images.resize(3);  // the fourth record has no image entry and is not written
  EXPECT_EQ(PageRecordIndices(doc, 1), (std::vector<std::size_t>{1, 2}));
  EXPECT_EQ(FirstRecordOfPage(doc, 1), 1u);
  EXPECT_EQ(FirstRecordOfPage(doc, 5), 3u);
}

}  // namespace
}  // namespace fw
