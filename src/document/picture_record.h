#pragma once

#include <string>
#include <vector>

namespace fw {

// The group of a photo that was not found: it is on no page.
inline constexpr int kNoGroup = -1;

// One converted image of the last build; the page writers read nothing else about it.
struct PictureRecord {
  std::string m_strPicturePath;  // full path of the source
  int m_nPictureCx = -1;         // -1: the source did not decode
  int m_nPictureCy = -1;
  std::string m_strThumbRel;  // relative to m_strThumbDir
  int m_nThumbCx = -1;        // -1: no size was obtained
  int m_nThumbCy = -1;
  std::string m_strPageRel;  // picture page, relative to m_strThumbDir
  int m_nGroup = 0;          // kNoGroup: left out of the gallery
};

using PictureList = std::vector<PictureRecord>;
using GroupTable = std::vector<std::string>;

}  // namespace fw
