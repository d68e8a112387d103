#include "pipeline/thumbnail_task.h"

#include <cstdint>
#include <memory>

#include "base/file_system.h"
#include "document/folioweave_doc.h"
#include "html/picture_page_writer.h"
#include "image/image_file.h"
#include "image/raster_image.h"

namespace fw {

namespace {

// What an existing thumbnail measures; false when it cannot be read whole.
bool ReadBackSize(const ThumbnailTask& task, ImageFormat format, PictureRecord& record) {
  std::unique_ptr<RasterImage> kept = ReadWholeImageFile(task.m_strThumbPath, format);
  if (!kept) return false;
  record.m_nThumbCx = kept->m_nWidth;
  record.m_nThumbCy = kept->m_nHeight;
  return true;
}

// A thumbnail of more pixels than an image may hold is not made.
bool SizeIsPossible(ThumbnailSize size) {
  return size.m_nWidth > 0 && size.m_nHeight > 0 &&
         static_cast<uint64_t>(size.m_nWidth) * static_cast<uint64_t>(size.m_nHeight) * 3 <
             (uint64_t{1} << 31);
}

}  // namespace

ImageFormat ThumbnailFormatOf(const CFolioweaveDoc& doc) {
  return doc.m_nThumbFormat == 1 ? ImageFormat::kJpeg : ImageFormat::kBmp;
}

ThumbnailSize ComputeThumbnailSize(int width, int height, const CFolioweaveDoc& doc) {
  uint32_t w = static_cast<uint32_t>(width);
  uint32_t h = static_cast<uint32_t>(height);
  uint32_t tw = static_cast<uint32_t>(doc.m_nThumbWidth);
  uint32_t th = static_cast<uint32_t>(doc.m_nThumbHeight);
  if (w == 0 || h == 0) return {width, height};
  // A very wide or tall picture would get a side of 0, which no image can have: it gets 1.
  auto derived = [](uint32_t v) { return static_cast<int>(v == 0 ? 1 : v); };
  if (doc.m_bUseWidth && doc.m_bUseHeight) return {static_cast<int>(tw), static_cast<int>(th)};
  if (doc.m_bUseWidth) return {static_cast<int>(tw), derived(h * tw / w)};
  if (doc.m_bUseHeight) return {derived(w * th / h), static_cast<int>(th)};
  return {width, height};
}

ThumbnailResult ConvertImage(const ThumbnailTask& task, const CFolioweaveDoc& doc, const SavePageFn& save) {
  ThumbnailResult result{task.m_record, false, {}};
  PictureRecord& record = result.m_record;
  std::unique_ptr<RasterImage> image = ReadColourImageFile(task.m_strSourcePath, task.m_sourceFormat);
  if (!image) return result;
  result.m_bDecoded = true;

  record.m_nPictureCx = image->m_nWidth;
  record.m_nPictureCy = image->m_nHeight;
  if (NeedsPicturePages(doc)) WritePicturePage(doc, record, task.m_strCaption, save);

  if (task.m_bRefused) return result;
  ThumbnailSize size = ComputeThumbnailSize(image->m_nWidth, image->m_nHeight, doc);
  if (!task.m_bWrite && ReadBackSize(task, ThumbnailFormatOf(doc), record)) {
    bool stale = record.m_nThumbCx != size.m_nWidth || record.m_nThumbCy != size.m_nHeight ||
                 IsModifiedAfter(task.m_strSourcePath, task.m_strThumbPath);
    if (!task.m_bRemakeIfChanged || !stale) {
      result.m_bKept = true;
      return result;
    }
    record.m_nThumbCx = -1;
    record.m_nThumbCy = -1;
  }
  if (!SizeIsPossible(size)) return result;
  image->ScaleWidth(size.m_nWidth);
  image->ScaleHeight(size.m_nHeight);
  record.m_nThumbCx = image->m_nWidth;
  record.m_nThumbCy = image->m_nHeight;
  result.m_thumbError =
      WriteThumbnailFile(*image, task.m_strThumbPath, ThumbnailFormatOf(doc), doc.m_nJpegQuality);
  return result;
}

}  // namespace fw
