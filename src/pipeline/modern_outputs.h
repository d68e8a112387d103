#pragma once

#include <memory>
#include <string>
#include <vector>

#include "image/image_file.h"
#include "image/raster_image.h"
#include "image/thumbnail_reader.h"

namespace fw {

class CFolioweaveDoc;

// One of the modern style's files beside a thumbnail (html/modern_files.h: the 2x thumbnail and the
// web pictures), as the build makes or keeps it.
struct ModernOutput {
  std::string m_strPath;
  ImageFormat m_format = ImageFormat::kJpeg;
  int m_nQuality = 0;
  int m_nCx = 0;
  int m_nCy = 0;
  std::unique_ptr<RasterImage> m_pImage;  // what is to be written; null while none is made
};

// The outputs for a thumbnail of the given path and size made from a picture of the given size; none
// in the classic style.
std::vector<ModernOutput> PlanModernOutputs(const CFolioweaveDoc& doc, const std::string& thumbPath,
                                            ImageSize thumb, ImageSize picture);

// The size one decode of the picture is resampled to, so that the thumbnail and every output are
// made from it by the same resampler: the largest of them.
ImageSize LargestOutput(ImageSize thumb, const std::vector<ModernOutput>& outputs);

// The output's file is there at its planned size, read from its header alone, and, with bChanged,
// not older than the source.
bool IsCurrentOutput(const ModernOutput& output, const std::string& sourcePath, bool bChanged);

// A copy of a colour image resampled to cx x cy, width then height.
std::unique_ptr<RasterImage> ResampledCopy(const RasterImage& image, int cx, int cy);

// Makes *images[i] at sizes[i], all from the one decoded image: the largest first, each from the
// smallest one made so far that covers it, so the passes work on what is already small (the web
// pictures' halves cost a quarter of the one above them, the thumbnails next to nothing). An output
// of the decode's own size is the decode itself, not a copy.
void MakeFromOneDecode(std::unique_ptr<RasterImage> decoded, const std::vector<ImageSize>& sizes,
                       const std::vector<std::unique_ptr<RasterImage>*>& images);

}  // namespace fw
