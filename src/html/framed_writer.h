#pragma once

#include "document/folioweave_doc.h"
#include "html/open_file.h"
#include "html/save_page.h"

namespace fw {

// Writes the framed layout into the output directory: gallery_header.html, the menus (one per
// page, plus the menu index gallery_menu.html with two or more pages), gallery_blank.html and
// gallery_frames.html. With bView, and only when the unframed layout is not written too, opens
// the frameset page. Every page goes through save, which reports the ones it cannot write.
//
// Runs on the build worker with the document lock held; reads the document only.
void WriteFramedGallery(const CFolioweaveDoc& doc, bool bView, const OpenFileFn& open,
                        const SavePageFn& save = SavePageQuietly);

}  // namespace fw
