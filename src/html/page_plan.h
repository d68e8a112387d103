#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "document/folioweave_doc.h"
#include "html/url_writer.h"

namespace fw {

// Opens a file with the desktop's default program; the front ends provide it.
using OpenFileFn = std::function<void(const std::string& path)>;

inline constexpr const char* kGalleryPageName = "gallery.html";
inline constexpr const char* kMenuPageName = "gallery_menu.html";
inline constexpr const char* kHeaderPageName = "gallery_header.html";
inline constexpr const char* kBlankPageName = "gallery_blank.html";
inline constexpr const char* kFramesPageName = "gallery_frames.html";

// Gives every page with an empty group name the name "Page " + (index + 1).
void NameUnnamedPages(CFolioweaveDoc& doc);

// The picture page beside a thumbnail: its drive, directory and base name + ".html".
std::string PicturePagePath(const std::string& thumbPath);

// Pages the writers produce: the group count, but at least one, so that a gallery without images
// still gets a page to open.
int PageCount(const CFolioweaveDoc& doc);

// The writers walk m_pictures and m_images side by side and stop at the end of the shorter.
std::size_t WalkedRecordCount(const CFolioweaveDoc& doc);

// Indices (into m_pictures and m_images) of the records of a page, in list order.
std::vector<std::size_t> PageRecordIndices(const CFolioweaveDoc& doc, int page);

// The index of the page's first record, or WalkedRecordCount when it has none.
std::size_t FirstRecordOfPage(const CFolioweaveDoc& doc, int page);

// The page's name from the group table ("" past its end).
std::string PageName(const CFolioweaveDoc& doc, int page);

// " - " + the page's name with separate pages of more than one page, else "".
std::string PageNameSuffix(const CFolioweaveDoc& doc, int page);

// "gallery.html" for a single page, else "gallery_page<i>.html".
std::string UnframedPageName(const CFolioweaveDoc& doc, int page);
std::string NumberedUnframedPageName(int page);
// "gallery_menu.html" for a single page, else "gallery_menu_page<i>.html".
std::string MenuFileName(const CFolioweaveDoc& doc, int page);
std::string NumberedMenuPageName(int page);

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

// The page that View opens: the first unframed page when that layout is written, else the
// frameset page when frames are, else "" (full paths in the output directory).
std::string ViewPagePath(const CFolioweaveDoc& doc);

}  // namespace fw
