/*
 * Supplies the markup around a thumbnail in a table cell: alignment keywords, and the image with
 * its caption. The caption location is used twice, once to float the image and once to place the
 * caption, and both must read it the same way.
 */
#include "html/cell_attributes.h"

#include "html/page_fragments.h"
#include "html/url_writer.h"

namespace fw {

const char* VertAlignText(int nVertAlign) {
  switch (nVertAlign) {
    case 0:
      return "TOP";
    case 1:
      return "BOTTOM";
    default:
      return "MIDDLE";
  }
}

const char* HorzAlignText(int nHorzAlign) {
  switch (nHorzAlign) {
    case 0:
      return "LEFT";
    case 1:
      return "RIGHT";
    default:
      return "CENTER";
  }
}

std::string ThumbnailCaption(int nCaptionLocation, const std::string& caption) {
  if (caption.empty()) return "";
  if (nCaptionLocation == 0) return "<BR>" + caption;
  if (nCaptionLocation == 1) return caption;
  return "";
}

// The caller must have opened the anchor already, because this closes it; the caption comes after
// that and is not clickable.
void WriteLinkedThumbnail(std::ostream& out, int nCaptionLocation, const PictureRecord& record,
                          const std::string& caption) {
  out << "<IMG";
  if (FloatsThumbnail(nCaptionLocation, caption)) out << " ALIGN=LEFT";
  out << " SRC=\"";
  WriteUrl(out, record.m_strThumbRel);
  out << "\"";
  WriteSizeAttributes(out, record.m_nThumbCx, record.m_nThumbCy);
  out << " BORDER=1 ALT=\"";
  WriteAltText(out, record.m_strThumbRel);
  out << "\"></A>" << ThumbnailCaption(nCaptionLocation, caption);
}

}  // namespace fw
