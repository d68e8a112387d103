#include "html/cell_attributes.h"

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

}  // namespace fw
