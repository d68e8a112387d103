#pragma once

#include <functional>
#include <memory>
#include <string>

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
// One reader serves one thread.
class ThumbnailReader {
 public:
  // The thumbnail size for a picture of the given size (as shown, at full scale).
  using Sizer = std::function<ImageSize(ImageSize picture)>;

  struct Result {
    bool m_bDecoded = false;  // false: the source could not be read; LastError says why
    ImageSize m_picture;      // the picture's size as a browser shows it
    // The thumbnail, or null when the sizer's size is not positive or would reach 2^31 bytes.
    std::unique_ptr<RasterImage> m_pThumbnail;
  };

  Result Read(const std::string& path, bool isBmp, const Sizer& sizer, bool fast);
  // The picture's size as shown, from the header alone (JPEG and BMP); false when it cannot be read.
  bool ReadSize(const std::string& path, bool isBmp, ImageSize* size);

  const std::string& LastError() const { return m_strLastError; }

  // The reduction fast mode uses for a picture of the given size and its thumbnail: 8, 4, 2 or 1.
  static int FastScale(ImageSize picture, ImageSize thumbnail);

 private:
  Result ReadWhole(const std::string& path, bool isBmp, const Sizer& sizer);

  std::string m_strLastError;
};

}  // namespace fw
