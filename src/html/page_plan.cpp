#include "html/page_plan.h"

#include <algorithm>

namespace fw {

int PageCount(const CFolioweaveDoc& doc) { return std::max(1, doc.GroupCount()); }

std::size_t WalkedRecordCount(const CFolioweaveDoc& doc) {
  return std::min(doc.m_pictures.size(), doc.m_images.size());
}

std::vector<std::size_t> PageRecordIndices(const CFolioweaveDoc& doc, int page) {
  std::vector<std::size_t> indices;
  const std::size_t count = WalkedRecordCount(doc);
  for (std::size_t i = 0; i < count; ++i) {
    // A record whose group matches no written page appears on none.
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

}  // namespace fw
