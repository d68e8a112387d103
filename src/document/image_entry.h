#pragma once

#include <string>
#include <vector>

namespace fw {

// One image of the gallery.
struct ImageEntry {
  std::string m_strPath;  // relative to the image directory, or absolute
  std::string m_strCaption;
  std::string m_strGroup;

  bool operator==(const ImageEntry&) const = default;
};

using ImageList = std::vector<ImageEntry>;

}  // namespace fw
