#include "document/image_list_edit.h"

#include <algorithm>

#include "base/paths.h"

namespace fw {

bool AddImage(ImageList& list, const std::string& path, const std::string& caption,
              const std::string& imageDir) {
  std::size_t pathPos = 0;
  std::size_t basePos = 0;
  SkipCommonDirs(path, pathPos, imageDir, basePos);
  std::string stored = basePos == imageDir.size() ? path.substr(pathPos) : path;
  bool known =
      std::any_of(list.begin(), list.end(), [&](const ImageEntry& e) { return e.m_strPath == stored; });
  if (known) return false;
  list.push_back({stored, caption, ""});
  return true;
}

}  // namespace fw
