#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "document/folioweave_doc.h"

namespace fw {

// A thumbnail or picture size of -1 means that it was not obtained: such a record is written
// without WIDTH and HEIGHT, stays out of the widths and heights below and opens a window sized
// for a picture of size 0.
inline bool IsKnownSize(int n) { return n >= 0; }
inline uint32_t KnownSizeOrZero(int n) { return IsKnownSize(n) ? static_cast<uint32_t>(n) : 0; }

// 640, 800, 1024 or the custom width.
int PageWidth(const GallerySettings& settings);
// The page width less 64, at least 1.
int TableWidth(const GallerySettings& settings);
// The widest known thumbnail among the records.
uint32_t WidestThumbnail(const PictureList& pictures, const std::vector<std::size_t>& indices);
// Table width / (widest + spacing), at least 1 (also when the divisor is 0).
uint32_t ColumnCount(int tableWidth, uint32_t widestThumb, int horzSpacing);
// The tallest known thumbnail among records [begin, end) of the indices + the vertical spacing.
uint32_t RowHeight(const PictureList& pictures, const std::vector<std::size_t>& indices, std::size_t begin,
                   std::size_t end, int vertSpacing);
// Empty cells that centre a row started with `left` pictures still to place.
uint32_t CentringCells(uint32_t columns, std::size_t left);

// The widest known thumbnail of the whole gallery + the horizontal spacing.
uint32_t MenuWidth(const CFolioweaveDoc& doc);
// The menu frame is the menu table plus room for a scroll bar.
inline uint32_t MenuFrameWidth(uint32_t menuWidth) { return menuWidth + 16; }

}  // namespace fw
