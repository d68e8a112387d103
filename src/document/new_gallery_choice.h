#pragma once

#include <string>

namespace fw {

// What File > New chose for the new gallery: an image directory (ending in a separator) whose
// images are listed at once when m_bAutoLoadImages is set. Without a chosen directory the gallery
// starts in the home directory with its thumbnails in the temporary directory.
struct NewGalleryChoice {
  bool m_bChosenDir = false;
  bool m_bAutoLoadImages = false;
  std::string m_strChosenDir;
};

}  // namespace fw
