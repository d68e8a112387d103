#pragma once

#include "document/folioweave_doc.h"
#include "html/open_file.h"

namespace fw {

// Writes the framed layout into the output directory: gallery_header.html, the menus (one per
// page, plus the menu index gallery_menu.html with two or more pages), gallery_blank.html and
// gallery_frames.html. With bView, and only when the unframed layout is not written too, opens
// the frameset page. A file that cannot be created is skipped silently.
//
// Runs on the build worker with the document lock held; reads the document only.
void WriteFramedGallery(const CFolioweaveDoc& doc, bool bView, const OpenFileFn& open);

}  // namespace fw
