#pragma once

#include <string>

#include "document/folioweave_doc.h"
#include "html/save_page.h"

namespace fw {

// Whether the classic layout needs picture pages: JavaScript windows, captions with the picture or
// frames (the modern style writes its own).
bool NeedsPicturePages(const GallerySettings& settings);

// Writes m_strThumbDir + record.m_strPageRel: the full-size picture, centred, with the caption
// below it when captions go with the picture. The record's picture path, picture size and page
// path must be filled in; its directory must exist. Replaces an existing page; the page goes
// through save, which reports it when it cannot be written.
//
// Called by the conversion pass on the build worker, with the document lock held.
void WritePicturePage(const CFolioweaveDoc& doc, const PictureRecord& record, const std::string& caption,
                      const SavePageFn& save = SavePageQuietly);

}  // namespace fw
