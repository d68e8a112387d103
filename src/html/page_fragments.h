#pragma once

#include <cstdint>
#include <ostream>
#include <string>

#include "document/gallery_settings.h"
#include "html/html_page.h"

namespace fw {

enum class PageKind {
  kUnframedGallery,
  kTitlePage,  // gallery_header.html
  kMenu,       // the menu of a page, also the only menu
  kMenuIndex,  // gallery_menu.html with two or more pages
  kBlankPage,  // gallery_blank.html
  kFramesetPage,
  kPicturePage,
};

// The file comment, the generator comment, the document type line and "<HTML>". Only the
// picture page has no empty line before the document type line.
void WriteOpeningLines(std::ostream& out, const std::string& name, PageKind kind);

// The HEAD in the form of the page kind; `title` is the whole TITLE text (page-name suffix
// included, or the page path for a picture page). The unframed form carries the script block
// when pictures open in a JavaScript window.
void WriteHead(HtmlPage& page, PageKind kind, const std::string& title, const GallerySettings& settings);

// The OpenWindow function of the unframed pages; its window scrolls and resizes only when the
// caption is shown with the picture.
void WriteScriptBlock(std::ostream& out, int nCaptionLocation);

// Six lower-case hex digits, 0xRRGGBB.
std::string ColourDigits(uint32_t colour);

// The BODY start tag line with the background image (relative to baseDir) and the colours that
// differ from the defaults.
void WriteBodyTag(std::ostream& out, const GallerySettings& settings, const std::string& baseDir,
                  bool bBlankLineFirst);

// The heading image's size (0 and 0 when it cannot be read) and its path relative to the output
// directory, as a number of "../" steps and the rest.
struct ImageProbe {
  int m_nWidth = 0;
  int m_nHeight = 0;
  std::string m_strTail;
  int m_nDepth = 0;

  bool HasSize() const { return m_nWidth > 0 && m_nHeight > 0; }
};

// The image is read as what its first bytes show (ImageFormatOf), and only measured.
ImageProbe ProbeImage(const std::string& path, const std::string& thumbDir);

// Probes m_strHeadingImage when the heading is an image; a text heading needs no probe.
ImageProbe ProbeHeading(const GallerySettings& settings);

// The empty line, "<CENTER>" (left open for the writer to close) and the heading text or image.
void WriteHeading(std::ostream& out, const GallerySettings& settings, const ImageProbe& probe);

// m_nFrameHeight, or the heading image's height when that is known and greater.
int TitleFrameHeight(const GallerySettings& settings, const ImageProbe& probe);

// The thumbnail's " WIDTH=" and " HEIGHT=", each only when known and not 0.
void WriteSizeAttributes(std::ostream& out, int cx, int cy);

// How each page kind ends its body and the document.
void WriteClosingLines(std::ostream& out, PageKind kind);

}  // namespace fw
