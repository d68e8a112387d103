#include "pipeline/modern_outputs.h"

#include <algorithm>
#include <cstring>
#include <numeric>

#include "base/file_system.h"
#include "base/paths.h"
#include "document/folioweave_doc.h"
#include "html/modern_files.h"
#include "image/resample.h"
#include "pipeline/thumbnail_task.h"

namespace fw {

std::vector<ModernOutput> PlanModernOutputs(const CFolioweaveDoc& doc, const std::string& thumbPath,
                                            ImageSize thumb, ImageSize picture) {
  std::vector<ModernOutput> outputs;
  if (doc.m_nPageStyle != 1) return outputs;
  // The planned names are relative to the thumbnail folder, which is put back in front of each one
  // below.
  const std::string thumbRel = RelativeTail(thumbPath, doc.m_strThumbDir).m_strTail;
  const ModernFiles files = PlanModernFiles(doc, thumbRel, thumb.m_nWidth, thumb.m_nHeight, picture.m_nWidth,
                                            picture.m_nHeight);
  if (!files.m_thumb2x.m_strRel.empty()) {
    outputs.push_back({doc.m_strThumbDir + files.m_thumb2x.m_strRel, ThumbnailFormatOf(doc), doc.m_nJpegQuality,
                       files.m_thumb2x.m_nCx, files.m_thumb2x.m_nCy, nullptr});
  }
  for (const ModernFile& web : files.m_web) {
    outputs.push_back(
        {doc.m_strThumbDir + web.m_strRel, ImageFormat::kJpeg, doc.m_nWebQuality, web.m_nCx, web.m_nCy, nullptr});
  }
  return outputs;
}

ImageSize LargestOutput(ImageSize thumb, const std::vector<ModernOutput>& outputs) {
  ImageSize largest = thumb;
  // In 64 bits, since 50000 x 50000 is 2,500,000,000 and would overflow a 32-bit int.
  auto area = [](int cx, int cy) { return static_cast<int64_t>(cx) * cy; };
  for (const ModernOutput& output : outputs) {
    if (area(output.m_nCx, output.m_nCy) > area(largest.m_nWidth, largest.m_nHeight))
      largest = {output.m_nCx, output.m_nCy};
  }
  return largest;
}

bool IsCurrentOutput(const ModernOutput& output, const std::string& sourcePath, bool bChanged) {
  ThumbnailReader reader;
  ImageSize size;
  if (!reader.ReadSize(output.m_strPath, output.m_format, &size).IsOk()) return false;
  if (size.m_nWidth != output.m_nCx || size.m_nHeight != output.m_nCy) return false;
  return !bChanged || !IsModifiedAfter(sourcePath, output.m_strPath);
}

std::unique_ptr<RasterImage> ResampledCopy(const RasterImage& image, int cx, int cy) {
  if (!image.m_pBits || image.m_nChannels != 3) return nullptr;
  auto copy = std::make_unique<RasterImage>();
  if (cx > 0 && cx < image.m_nWidth) {
    // A shrink's width pass reads the image itself, so nothing is copied first.
    if (!copy->Allocate(cx, image.m_nHeight, 3, image.m_nBitsPerPixel)) return nullptr;
    ShrinkWidth(image.m_pBits.get(), copy->m_pBits.get(), image.m_nWidth, cx, image.m_nHeight);
  } else {
    uint8_t* bits = copy->Allocate(image.m_nWidth, image.m_nHeight, image.m_nChannels, image.m_nBitsPerPixel);
    if (!bits) return nullptr;
    std::memcpy(bits, image.m_pBits.get(), static_cast<std::size_t>(copy->m_nSize));
  }
  copy->m_nFilterRadius = image.m_nFilterRadius;
  copy->m_strIccProfile = image.m_strIccProfile;  // a web copy shows the colours its photo does
  copy->ScaleWidth(cx);
  copy->ScaleHeight(cy);
  if (copy->m_nWidth != cx || copy->m_nHeight != cy) return nullptr;
  return copy;
}

void MakeFromOneDecode(std::unique_ptr<RasterImage> decoded, const std::vector<ImageSize>& sizes,
                       const std::vector<std::unique_ptr<RasterImage>*>& images) {
  auto area = [](int cx, int cy) { return static_cast<int64_t>(cx) * cy; };
  std::vector<std::size_t> order(sizes.size());
  std::iota(order.begin(), order.end(), std::size_t{0});
  std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
    return area(sizes[a].m_nWidth, sizes[a].m_nHeight) > area(sizes[b].m_nWidth, sizes[b].m_nHeight);
  });
  if (!decoded) return;
  const RasterImage* const whole = decoded.get();
  std::vector<const RasterImage*> made{whole};
  for (std::size_t i : order) {
    const ImageSize size = sizes[i];
    const RasterImage* from = whole;
    for (const RasterImage* image : made) {
      if (image->m_nWidth >= size.m_nWidth && image->m_nHeight >= size.m_nHeight &&
          area(image->m_nWidth, image->m_nHeight) < area(from->m_nWidth, from->m_nHeight))
        from = image;
    }
    // The output the decode was resampled to is the decode itself.
    if (decoded && from == whole && size.m_nWidth == whole->m_nWidth && size.m_nHeight == whole->m_nHeight) {
      *images[i] = std::move(decoded);
      continue;
    }
    *images[i] = ResampledCopy(*from, size.m_nWidth, size.m_nHeight);
    if (*images[i]) made.push_back(images[i]->get());
  }
}

}  // namespace fw
