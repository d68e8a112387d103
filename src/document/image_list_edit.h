#pragma once

#include <string>

#include "document/image_entry.h"

namespace fw {

// Appends an image as the Thumbnails page does: relative to the image directory when the file lies
// inside it, else the full path; a path text already in the list is not added again. Returns
// whether it added.
bool AddImage(ImageList& list, const std::string& path, const std::string& caption,
              const std::string& imageDir);

}  // namespace fw
