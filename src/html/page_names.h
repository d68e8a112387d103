#pragma once

#include <string>
#include <vector>

#include "document/folioweave_doc.h"

namespace fw {

// The output files' names, all in the thumbnail directory.
inline constexpr const char* kGalleryPageName = "gallery.html";
inline constexpr const char* kMenuPageName = "gallery_menu.html";
inline constexpr const char* kHeaderPageName = "gallery_header.html";
inline constexpr const char* kBlankPageName = "gallery_blank.html";
inline constexpr const char* kFramesPageName = "gallery_frames.html";

// Gives every page with an empty group name the name "Page " + (index + 1).
void NameUnnamedPages(CFolioweaveDoc& doc);

// The picture page beside a thumbnail: its drive, directory and base name + ".html".
std::string PicturePagePath(const std::string& thumbPath);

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

// The names (in the thumbnail directory) of the gallery's own pages, beside its picture pages, that a
// build of pageCount pages writes in the document's style.
std::vector<std::string> GalleryPageNames(const CFolioweaveDoc& doc, int pageCount);

// The page that View opens: index.html in the modern style; else the first unframed page when that
// layout is written, else the frameset page when frames are, else "" (full paths in the output
// directory).
std::string ViewPagePath(const CFolioweaveDoc& doc);

}  // namespace fw
