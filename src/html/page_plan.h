#pragma once

#include <cstddef>
#include <vector>

#include "document/folioweave_doc.h"

namespace fw {

// Which record goes on which page. Page names are in page_names.h, sizes in page_geometry.h.

// Pages the writers produce: the group count, but at least one, so that a gallery without images
// still gets a page to open.
int PageCount(const CFolioweaveDoc& doc);

// The writers walk m_pictures and m_images side by side and stop at the end of the shorter.
std::size_t WalkedRecordCount(const CFolioweaveDoc& doc);

// Indices (into m_pictures and m_images) of the records of a page, in list order.
std::vector<std::size_t> PageRecordIndices(const CFolioweaveDoc& doc, int page);

// The index of the page's first record, or WalkedRecordCount when it has none.
std::size_t FirstRecordOfPage(const CFolioweaveDoc& doc, int page);

}  // namespace fw
