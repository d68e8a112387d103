#pragma once

#include <string>

#include "document/picture_record.h"
#include "html/save_page.h"
#include "image/image_file.h"

namespace fw {

class CFolioweaveDoc;

// The work on one image: decode, picture page, scale, write. It reads the document's settings and
// touches nothing shared, so images can be converted side by side.
struct ThumbnailTask {
  std::string m_strSourcePath;
  std::string m_strThumbPath;
  std::string m_strCaption;
  ImageFormat m_sourceFormat = ImageFormat::kJpeg;  // by the source's name
  // false: the existing thumbnail is kept and read back for its size; one that is not whole is made
  // again all the same.
  bool m_bWrite = true;
  // With m_bWrite false: remade all the same when the source is newer than it or its size is not
  // what the settings give.
  bool m_bRemakeIfChanged = false;
  bool m_bRefused = false;  // the thumbnail's path is one of the gallery's images: neither written nor read
  PictureRecord m_record;   // names and group filled in, sizes -1
};

struct ThumbnailResult {
  PictureRecord m_record;
  bool m_bDecoded = false;  // false: the source could not be decoded, nothing was written
  ImageError m_thumbError;  // the thumbnail could not be written
  bool m_bKept = false;     // the existing thumbnail was kept
};

// The picture page, when the layout needs one, goes through save.
ThumbnailResult ConvertImage(const ThumbnailTask& task, const CFolioweaveDoc& doc,
                             const SavePageFn& save = SavePageQuietly);

// m_nThumbFormat 1 is JPEG, anything else BMP.
ImageFormat ThumbnailFormatOf(const CFolioweaveDoc& doc);

struct ThumbnailSize {
  int m_nWidth;
  int m_nHeight;
};

// The thumbnail's size for a W x H picture, computed in unsigned 32-bit arithmetic.
ThumbnailSize ComputeThumbnailSize(int width, int height, const CFolioweaveDoc& doc);

}  // namespace fw
