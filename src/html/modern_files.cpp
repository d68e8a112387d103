#include "html/modern_files.h"

#include <algorithm>
#include <cstdint>

#include "base/paths.h"

namespace fw {

namespace {

// The other side for a long edge, rounded, at least 1.
int ScaledSide(int side, int longSide, int edge) {
  const int64_t scaled = (static_cast<int64_t>(side) * edge + longSide / 2) / longSide;
  return static_cast<int>(std::max<int64_t>(1, scaled));
}

}  // namespace

ModernFiles PlanModernFiles(const GallerySettings& settings, const std::string& thumbRel, int thumbCx,
                            int thumbCy, int pictureCx, int pictureCy) {
  ModernFiles files;
  const PathParts parts = SplitPath(thumbRel);
  const std::string stem = parts.m_strDrive + parts.m_strDir + parts.m_strBase;
  // A side this large is no thumbnail one shows (and twice it must fit an int).
  constexpr int kLargestSide = 1 << 20;
  if (thumbCx > 0 && thumbCy > 0 && thumbCx <= kLargestSide && thumbCy <= kLargestSide)
    files.m_thumb2x = {stem + "@2x" + parts.m_strExt, 2 * thumbCx, 2 * thumbCy};
  if (settings.m_nWebSize <= 0 || pictureCx <= 0 || pictureCy <= 0) return files;
  const int longSide = std::max(pictureCx, pictureCy);
  int edge = std::min(settings.m_nWebSize, longSide);
  for (int i = 0; i < kMaxWebSizes && (i == 0 || edge >= kSmallestWebEdge); ++i, edge /= 2) {
    ModernFile file;
    file.m_nCx = pictureCx >= pictureCy ? edge : ScaledSide(pictureCx, longSide, edge);
    file.m_nCy = pictureCx >= pictureCy ? ScaledSide(pictureCy, longSide, edge) : edge;
    file.m_strRel = stem + "_w" + std::to_string(file.m_nCx) + ".jpg";
    files.m_web.push_back(std::move(file));
  }
  return files;
}

}  // namespace fw
