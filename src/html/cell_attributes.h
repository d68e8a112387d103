#pragma once

#include <ostream>
#include <string>

#include "document/picture_record.h"

namespace fw {

// "TOP", "BOTTOM" or "MIDDLE" for 0, 1 or any other value.
const char* VertAlignText(int nVertAlign);
// "LEFT", "RIGHT" or "CENTER" for 0, 1 or any other value.
const char* HorzAlignText(int nHorzAlign);

// What follows a thumbnail's link: "<BR>" + caption below it, the caption alone beside it, and
// nothing when the caption goes with the picture or is empty.
std::string ThumbnailCaption(int nCaptionLocation, const std::string& caption);

// A caption beside the thumbnail floats the thumbnail left of it.
inline bool FloatsThumbnail(int nCaptionLocation, const std::string& caption) {
  return nCaptionLocation == 1 && !caption.empty();
}

// The thumbnail of a gallery cell or menu row and what follows its link: " ALIGN=LEFT" when the
// caption floats beside it, SRC, the known size, the border, the ALT text, "</A>" and the caption.
void WriteLinkedThumbnail(std::ostream& out, int nCaptionLocation, const PictureRecord& record,
                          const std::string& caption);

}  // namespace fw
