/*
 * Turns a transferred DIB into a raster image, then saves such an image once the user has accepted
 * a form. Saving runs the dialog, checks the values, scales and writes; a cancel, a rejected value
 * or a failed write ends it without a file name. Scaling works on the caller's own image, not a
 * copy, so a failed write leaves it scaled.
 */
#include "twain/acquired_image.h"

#include <vector>

#include "base/file_system.h"
#include "base/paths.h"
#include "image/image_file.h"

namespace fw {

std::unique_ptr<RasterImage> AcquiredRasterImage(DibImage& dib, GlobalHandle handle) {
  if (!handle || !dib.Attach(handle)) return nullptr;
  std::vector<uint8_t> palette;
  if (dib.m_nBitsPerPixel >= 16) return dib.ToRasterImage(&palette, true);
  std::unique_ptr<RasterImage> indexed = dib.ToRasterImage(&palette, true);
  if (!indexed) return nullptr;
  // The table takes three bytes per colour, so 768 bytes count as 256 entries.
  return RasterImage::FromIndexed(*indexed, palette.data(), static_cast<int>(palette.size() / 3));
}

std::string AcquiredImageProblem(int width, int height, const std::string& fileName) {
  const std::string range = "1 to " + std::to_string(kMaxAcquiredSide) + " pixels.";
  if (width < 1 || width > kMaxAcquiredSide) return "Width must be " + range;
  if (height < 1 || height > kMaxAcquiredSide) return "Height must be " + range;
  const PathParts parts = SplitPath(fileName);
  // Either part alone is enough to count as a name.
  if (parts.m_strBase.empty() && parts.m_strExt.empty()) return "Give the image a file name.";
  const std::string folder = parts.m_strDrive + parts.m_strDir;
  // A bare name has no folder to look up, so it passes.
  if (!folder.empty() && !IsDirectory(folder)) return "The folder " + folder + " does not exist.";
  return "";
}

std::optional<std::string> SaveAcquiredImage(RasterImage& image, const std::string& imageDirectory,
                                             const std::function<bool(AcquiredImageForm&)>& runDialog,
                                             const std::function<void(const std::string&)>& report) {
  AcquiredImageForm form(image, imageDirectory);
  if (!runDialog(form)) return std::nullopt;
  auto fail = [&](const std::string& why) -> std::optional<std::string> {
    // The header's default for report is an empty function, and calling that would throw.
    if (report) report(why);
    return std::nullopt;
  };
  // Checked before scaling because the form's arithmetic can yield an unusable side: 1000 x 10
  // narrowed to 50 gives a height of 50 * 10 / 1000 = 0.
  const std::string problem = AcquiredImageProblem(form.m_nWidth, form.m_nHeight, form.m_strFileName);
  if (!problem.empty()) return fail(problem);
  image.ScaleWidth(form.m_nWidth);
  image.ScaleHeight(form.m_nHeight);
  // Always JPEG, whatever the name says. Written into its folder, never through a link at its name
  // (the proposed name is only tested by opening it, which a dangling link fails).
  const PathParts parts = SplitPath(form.m_strFileName);
  const ImageError error = WriteThumbnailFile(image, form.m_strFileName, ImageFormat::kJpeg, form.m_nQuality,
                                              parts.m_strDrive + parts.m_strDir);
  if (!error.IsOk()) return fail("Cannot write file " + form.m_strFileName + ": " + error.m_strText);
  return form.m_strFileName;
}

}  // namespace fw
