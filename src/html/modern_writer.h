#pragma once

#include <string>

#include "document/folioweave_doc.h"
#include "html/open_file.h"
#include "html/save_page.h"

namespace fw {

// The modern page style (m_nPageStyle 1): HTML5 pages that fit any screen, beside the classic
// writers, which it shares nothing with but the page plan and the names of the thumbnails and
// picture pages.
//
//   gallery.css            the one stylesheet, from the page colours, spacing and alignment
//   index.html             the entry page: the gallery itself, or with two or more pages an
//                          index of the pages (each page's first thumbnail and its name)
//   gallery_page<i>.html   with two or more pages, one per page, linked to its neighbours, the index
//                          and, for a few pages, to every page as the classic navigation bar is
//   <thumbnail>.html       a picture page per decoded image (the picture page's usual name): the web
//                          picture fitted to the window, previous / index / next links, the caption
//
// Every page works without JavaScript; a small inline script on the picture pages adds the arrow
// keys, Escape and swipes. Nothing is requested from outside the output folder unless the settings
// name it (a heading or background image elsewhere, the originals when m_nWebSize is 0 or
// m_bLinkOriginals is on).
//
// Runs on the build worker with the document lock held, after the conversion; reads the document
// only. With bView it opens index.html.
void WriteModernGallery(const CFolioweaveDoc& doc, bool bView, const OpenFileFn& open,
                        const SavePageFn& save = SavePageQuietly);

inline constexpr const char* kModernIndexName = "index.html";
inline constexpr const char* kModernStyleName = "gallery.css";
// Up to this many pages, every page lists them all; beyond it, its neighbours and the index, so that
// the pages stay linear in the number of pages.
inline constexpr int kMaxListedPages = 12;

// The caption as plain text for an ALT attribute or a TITLE: tags dropped (a "<" that opens none
// is kept, as a browser shows it), white space folded.
std::string CaptionText(const std::string& caption);

// Writes text into an attribute or element: "<", ">" and "\"" become entities, and "&" too unless
// it begins an entity a person typed (&amp; &eacute; &#233;).
void WriteAttributeText(std::ostream& out, const std::string& text);

}  // namespace fw
