/*
 * Turns the page settings and thumbnail sizes into the pixel sizes and cell counts of the gallery
 * tables. The page width gives the table width, which together with the widest thumbnail gives the
 * column count; rows and centring cells then follow from that count. An unknown thumbnail size
 * counts as 0 throughout.
 */
#include "html/page_geometry.h"

#include <algorithm>

#include "html/page_plan.h"

namespace fw {

int PageWidth(const GallerySettings& settings) {
  switch (settings.m_nPageWidthChoice) {
    case 0:
      return 640;
    case 1:
      return 800;
    case 2:
      return 1024;
    default:
      return settings.m_nCustomWidth;
  }
}

int TableWidth(const GallerySettings& settings) {
  // Computed wide so that a custom width near INT_MIN cannot overflow.
  long long width = static_cast<long long>(PageWidth(settings)) - 64;
  // A page of 800 gives a table of 736; a custom width of 64 or less gives 1.
  return width <= 0 ? 1 : static_cast<int>(width);
}

uint32_t WidestThumbnail(const PictureList& pictures, const std::vector<std::size_t>& indices) {
  uint32_t widest = 0;
  for (std::size_t i : indices) widest = std::max(widest, KnownSizeOrZero(pictures[i].m_nThumbCx));
  return widest;
}

uint32_t ColumnCount(int tableWidth, uint32_t widestThumb, int horzSpacing) {
  // With a table of 736, a widest thumbnail of 120 and a spacing of 10, 736 / 130 gives 5 columns.
  const uint32_t divisor = widestThumb + static_cast<uint32_t>(horzSpacing);
  if (divisor == 0) return 1;
  const uint32_t columns = static_cast<uint32_t>(tableWidth) / divisor;
  return columns == 0 ? 1 : columns;
}

uint32_t RowHeight(const PictureList& pictures, const std::vector<std::size_t>& indices, std::size_t begin,
                   std::size_t end, int vertSpacing) {
  uint32_t tallest = 0;
  // The second test lets a caller pass an end beyond the last index.
  for (std::size_t k = begin; k < end && k < indices.size(); ++k)
    tallest = std::max(tallest, KnownSizeOrZero(pictures[indices[k]].m_nThumbCy));
  return tallest + static_cast<uint32_t>(vertSpacing);
}

uint32_t CentringCells(uint32_t columns, std::size_t left) {
  if (left >= columns) return 0;
  // With 5 columns and 2 pictures left, (5 - 2) / 2 gives 1 cell; rounding down leaves the odd
  // cell for the end of the row.
  return (columns - static_cast<uint32_t>(left)) / 2;
}

uint32_t MenuWidth(const CFolioweaveDoc& doc) {
  uint32_t widest = 0;
  const std::size_t count = WalkedRecordCount(doc);
  for (std::size_t i = 0; i < count; ++i)
    widest = std::max(widest, KnownSizeOrZero(doc.m_pictures[i].m_nThumbCx));
  return widest + static_cast<uint32_t>(doc.m_nHorzSpacing);
}

}  // namespace fw
