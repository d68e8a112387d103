#include "html/page_plan.h"

#include <algorithm>

#include "base/paths.h"

namespace fw {

void NameUnnamedPages(CFolioweaveDoc& doc) {
  for (int i = 0; i < doc.m_nGroupCount && i < static_cast<int>(doc.m_groups.size()); ++i) {
    if (doc.m_groups[static_cast<std::size_t>(i)].empty())
      doc.m_groups[static_cast<std::size_t>(i)] = "Page " + std::to_string(i + 1);
  }
}

std::string PicturePagePath(const std::string& thumbPath) {
  PathParts parts = SplitPath(thumbPath);
  return parts.m_strDrive + parts.m_strDir + parts.m_strBase + ".html";
}

int PageCount(const CFolioweaveDoc& doc) { return std::max(1, doc.m_nGroupCount); }

std::size_t WalkedRecordCount(const CFolioweaveDoc& doc) {
  return std::min(doc.m_pictures.size(), doc.m_images.size());
}

std::vector<std::size_t> PageRecordIndices(const CFolioweaveDoc& doc, int page) {
  std::vector<std::size_t> indices;
  const std::size_t count = WalkedRecordCount(doc);
  for (std::size_t i = 0; i < count; ++i) {
    if (doc.m_pictures[i].m_nGroup == page) indices.push_back(i);
  }
  return indices;
}

std::size_t FirstRecordOfPage(const CFolioweaveDoc& doc, int page) {
  const std::size_t count = WalkedRecordCount(doc);
  for (std::size_t i = 0; i < count; ++i) {
    if (doc.m_pictures[i].m_nGroup == page) return i;
  }
  return count;
}

std::string PageName(const CFolioweaveDoc& doc, int page) {
  if (page < 0 || page >= static_cast<int>(doc.m_groups.size())) return "";
  return doc.m_groups[static_cast<std::size_t>(page)];
}

std::string PageNameSuffix(const CFolioweaveDoc& doc, int page) {
  if (doc.m_bSeparatePages && doc.m_nGroupCount > 1) return " - " + PageName(doc, page);
  return "";
}

std::string NumberedUnframedPageName(int page) { return "gallery_page" + std::to_string(page) + ".html"; }

std::string UnframedPageName(const CFolioweaveDoc& doc, int page) {
  return doc.m_nGroupCount < 2 ? kGalleryPageName : NumberedUnframedPageName(page);
}

std::string NumberedMenuPageName(int page) { return "gallery_menu_page" + std::to_string(page) + ".html"; }

std::string MenuFileName(const CFolioweaveDoc& doc, int page) {
  return doc.m_nGroupCount < 2 ? kMenuPageName : NumberedMenuPageName(page);
}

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
  return width <= 0 ? 1 : static_cast<int>(width);
}

uint32_t WidestThumbnail(const PictureList& pictures, const std::vector<std::size_t>& indices) {
  uint32_t widest = 0;
  for (std::size_t i : indices) widest = std::max(widest, KnownSizeOrZero(pictures[i].m_nThumbCx));
  return widest;
}

uint32_t ColumnCount(int tableWidth, uint32_t widestThumb, int horzSpacing) {
  const uint32_t divisor = widestThumb + static_cast<uint32_t>(horzSpacing);
  if (divisor == 0) return 1;
  const uint32_t columns = static_cast<uint32_t>(tableWidth) / divisor;
  return columns == 0 ? 1 : columns;
}

uint32_t RowHeight(const PictureList& pictures, const std::vector<std::size_t>& indices, std::size_t begin,
                   std::size_t end, int vertSpacing) {
  uint32_t tallest = 0;
  for (std::size_t k = begin; k < end && k < indices.size(); ++k)
    tallest = std::max(tallest, KnownSizeOrZero(pictures[indices[k]].m_nThumbCy));
  return tallest + static_cast<uint32_t>(vertSpacing);
}

uint32_t CentringCells(uint32_t columns, std::size_t left) {
  if (left >= columns) return 0;
  return (columns - static_cast<uint32_t>(left)) / 2;
}

uint32_t MenuWidth(const CFolioweaveDoc& doc) {
  uint32_t widest = 0;
  const std::size_t count = WalkedRecordCount(doc);
  for (std::size_t i = 0; i < count; ++i)
    widest = std::max(widest, KnownSizeOrZero(doc.m_pictures[i].m_nThumbCx));
  return widest + static_cast<uint32_t>(doc.m_nHorzSpacing);
}

std::string ViewPagePath(const CFolioweaveDoc& doc) {
  if (doc.m_bNoFrames) return doc.m_strThumbDir + UnframedPageName(doc, 0);
  if (doc.m_bFrames) return doc.m_strThumbDir + kFramesPageName;
  return "";
}

}  // namespace fw
