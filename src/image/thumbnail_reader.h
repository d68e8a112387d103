#pragma once

#include <functional>
#include <memory>
#include <string>

#include "image/image_file.h"
#include "image/raster_image.h"

namespace fw {

struct ImageSize {
  int m_nWidth = 0;
  int m_nHeight = 0;
};

// Reads a source photograph straight to its thumbnail: the same pixels as decoding it (grey expanded to
// colour, the EXIF orientation applied), then ScaleWidth and ScaleHeight to the size the sizer gives, but a
// JPEG's rows are resampled as libjpeg delivers them, so the picture is never held at full size.
//
// In fast mode libjpeg decodes at the largest reduction of 1/2, 1/4 or 1/8 that keeps both sides at least
// twice the thumbnail's, before the exact resampler; that changes pixels, so it is off unless asked for.
//
// A sibling of image/image_file.h, reporting in the same ImageError form. One reader serves one thread.
class ThumbnailReader {
 public:
  // The thumbnail size for a picture of the given size (as shown, at full scale).
  using Sizer = std::function<ImageSize(ImageSize picture)>;

  struct Result {
    ImageError m_error;   // not ok: the source could not be read, and nothing else is set
    ImageSize m_picture;  // the picture's size as a browser shows it
    // The thumbnail, or null when the sizer's size is not positive or would reach 2^31 bytes.
    std::unique_ptr<RasterImage> m_pThumbnail;
  };

  Result Read(const std::string& path, ImageFormat format, const Sizer& sizer, bool fast);
  // The background that transparent pixels are composited over and the decode's memory budget, for the
  // formats that have alpha or are read whole.
  void SetDecodeOptions(const DecodeOptions& options) { m_options = options; }

  // The picture's size as shown, from the header alone; *size is set only when the result is ok.
  ImageError ReadSize(const std::string& path, ImageFormat format, ImageSize* size);

  // The reduction fast mode uses for a picture of the given size and its thumbnail: 8, 4, 2 or 1.
  static int FastScale(ImageSize picture, ImageSize thumbnail);

 private:
  Result ReadWhole(const std::string& path, ImageFormat format, const Sizer& sizer);

  DecodeOptions m_options;
};

}  // namespace fw
