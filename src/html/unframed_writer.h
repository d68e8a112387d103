#pragma once

#include "document/folioweave_doc.h"
#include "html/open_file.h"

namespace fw {

// Writes gallery.html, or gallery_page<i>.html for each of two or more pages, into the output
// directory, and with bView opens the first page (whether or not it could be written). A page
// that cannot be created is skipped silently.
//
// Runs on the build worker with the document lock held; reads the document only.
void WriteUnframedGallery(const CFolioweaveDoc& doc, bool bView, const OpenFileFn& open);

}  // namespace fw
