#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "document/image_entry.h"

namespace fw {

// Everything a project file stores: the settings in declaration order and the image list.
// Flags are ints (0 or 1) because that is how the project file holds them.
struct GallerySettings {
  std::string m_strThumbDir;
  std::string m_strImageDir;
  std::string m_strThumbSuffix = "_th";
  int m_nThumbHeight = 64;
  int m_bUseHeight = 0;
  int m_nThumbWidth = 64;
  int m_bUseWidth = 1;
  int m_nJpegQuality = 80;
  int m_nThumbFormat = 1;  // 0 BMP, 1 JPEG
  ImageList m_images;
  int m_bSeparatePages = 0;
  std::string m_strPrevPage;
  int m_bImagesMoved = 0;
  int m_nCaptionLocation = 0;  // 0 below, 1 beside, 2 with the picture
  int m_nImageControl = 0;     // 0 link, 1 named window, 2 JavaScript window
  int m_nVertSpacing = 32;
  int m_nHorzSpacing = 32;
  int m_nBorder = 0;
  int m_nVertAlign = 1;  // 0 top, 1 bottom, 2 middle
  int m_nHorzAlign = 0;  // 0 left, 1 right, 2 center
  int m_bFrames = 0;
  int m_bNoFrames = 1;
  int m_nPageWidthChoice = 1;  // 640, 800, 1024, custom
  int m_nCustomWidth = 800;
  std::string m_strBackgroundImage;
  uint32_t m_crBackground = 0xFFFFFF;  // 0xRRGGBB
  uint32_t m_crText = 0x000000;
  uint32_t m_crLink = 0x0000FF;
  uint32_t m_crVisited = 0x800080;
  std::string m_strTitle = "Title";
  int m_nTitleMode = 0;  // 0 heading text, 1 heading image
  std::string m_strHeading = "<H2>Heading</H2>";
  std::string m_strHeadingImage;
  int m_nFrameHeight = 64;

  // Settings stored by name in the project file's settings block (since 1.5). Each has a row in
  // SettingRules() marked stored by name; its default here is the value a 1.4 file implies.
  int m_nPageStyle = 0;      // 0 classic, 1 modern
  int m_nWebSize = 2048;     // long edge of the modern style's web pictures; 0 links the originals
  int m_nWebQuality = 85;    // JPEG quality of the web pictures
  int m_bLinkOriginals = 0;  // modern picture pages link the original file
  int m_bConvertToSrgb = 0;  // thumbnails and web pictures converted to sRGB, without a profile
  int m_bFitInBox = 0;       // thumbnails keep their shape inside m_nThumbWidth x m_nThumbHeight

  // Names in the settings block that this program does not know, with their values as stored:
  // written back unchanged so that a newer program's settings survive a save here.
  std::vector<std::pair<std::string, std::string>> m_otherSettings;

  bool operator==(const GallerySettings&) const = default;
};

}  // namespace fw
