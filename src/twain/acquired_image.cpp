#include "twain/acquired_image.h"

#include <vector>

#include "base/paths.h"
#include "image/image_file.h"

namespace fw {

std::unique_ptr<RasterImage> AcquiredRasterImage(DibImage& dib, GlobalHandle handle) {
  if (!handle || !dib.Attach(handle)) return nullptr;
  std::vector<uint8_t> palette;
  if (dib.m_nBitsPerPixel >= 16) return dib.ToRasterImage(&palette, true);
  if (dib.ConvertTo24Bit()) return dib.ToRasterImage(&palette, true);
  std::unique_ptr<RasterImage> indexed = dib.ToRasterImage(&palette, true);
  if (!indexed) return nullptr;
  return RasterImage::FromIndexed(*indexed, palette.data(), static_cast<int>(palette.size() / 3));
}

std::optional<std::string> SaveAcquiredImage(RasterImage& image, const std::string& imageDirectory,
                                             const std::function<bool(AcquiredImageForm&)>& runDialog) {
  AcquiredImageForm form(image, imageDirectory);
  if (!runDialog(form)) return std::nullopt;
  image.ScaleWidth(form.m_nWidth);
  image.ScaleHeight(form.m_nHeight);
  // Always JPEG, whatever the name says. Written into its folder, never through a link at its name
  // (the proposed name is only tested by opening it, which a dangling link fails).
  const PathParts parts = SplitPath(form.m_strFileName);
  WriteThumbnailFile(image, form.m_strFileName, ImageFormat::kJpeg, form.m_nQuality, parts.m_strDrive + parts.m_strDir);
  return form.m_strFileName;
}

}  // namespace fw
