#pragma once

#include "document/folioweave_doc.h"
#include "html/open_file.h"
#include "html/save_page.h"

namespace fw {

// Writes gallery.html, or gallery_page<i>.html for each of two or more pages, into the output
// directory, and with bView opens the first page (whether or not it could be written). Every page
// goes through save, which reports the ones it cannot write.
//
// Runs on the build worker with the document lock held; reads the document only.
void WriteUnframedGallery(const CFolioweaveDoc& doc, bool bView, const OpenFileFn& open,
                          const SavePageFn& save = SavePageQuietly);

}  // namespace fw
