#pragma once

#include <string>

#include "document/picture_record.h"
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
  bool m_bWrite = true;    // false: the existing thumbnail is kept and read back for its size
  PictureRecord m_record;  // names and group filled in, sizes -1
};

struct ThumbnailResult {
  PictureRecord m_record;
  bool m_bDecoded = false;  // false: the source could not be decoded, nothing was written
};

ThumbnailResult ConvertImage(const ThumbnailTask& task, const CFolioweaveDoc& doc);

// m_nThumbFormat 1 is JPEG, anything else BMP.
ImageFormat ThumbnailFormatOf(const CFolioweaveDoc& doc);

struct ThumbnailSize {
  int m_nWidth;
  int m_nHeight;
};

// The thumbnail's size for a W x H picture, computed in unsigned 32-bit arithmetic.
ThumbnailSize ComputeThumbnailSize(int width, int height, const CFolioweaveDoc& doc);

}  // namespace fw
