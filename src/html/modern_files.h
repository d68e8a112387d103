#pragma once

#include <string>
#include <vector>

#include "document/gallery_settings.h"

namespace fw {

// The files the modern style adds beside a thumbnail, named from the thumbnail's path so that the
// names are as unique as the thumbnails' own: "beach_th@2x.jpg" (twice the thumbnail's size, for
// sharp screens) and "beach_th_w2048.jpg", "beach_th_w1024.jpg", ... (the web-sized pictures,
// JPEG, largest first). Both the build and the page writers work them out from here.
struct ModernFile {
  std::string m_strRel;  // relative to m_strThumbDir, as the thumbnail's path is
  int m_nCx = 0;
  int m_nCy = 0;
};

struct ModernFiles {
  ModernFile m_thumb2x;  // empty m_strRel when the thumbnail's size is not known
  std::vector<ModernFile> m_web;  // empty when m_nWebSize is 0 (the originals are shown)
};

// Web pictures are made down to this long edge: smaller ones would only add files.
inline constexpr int kSmallestWebEdge = 400;
// At most this many web sizes per picture (the long edge, then halved each time).
inline constexpr int kMaxWebSizes = 3;

// For a thumbnail at thumbRel of thumbCx x thumbCy made from a pictureCx x pictureCy picture. A web
// picture is never larger than the picture; unknown sizes (not positive) give no files.
ModernFiles PlanModernFiles(const GallerySettings& settings, const std::string& thumbRel, int thumbCx,
                            int thumbCy, int pictureCx, int pictureCy);

}  // namespace fw
