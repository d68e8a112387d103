#pragma once

#include <functional>
#include <memory>
#include <string>

#include "image/image_file.h"
#include "image/memory_budget.h"
#include "image/raster_image.h"

namespace fw {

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
    // Empty, or the damage the decode met (a file cut short, damaged data): the picture decoded only in
    // part, the rest filled in, and the thumbnail shows it so.
    std::string m_strDamage;
  };

  // A source whose decode would need more than the memory budget is refused (kImageOverBudget) before
  // its pixels are decoded.
  Result Read(const std::string& path, ImageFormat format, const Sizer& sizer, bool fast);
  // The background that transparent pixels are composited over and the decode's memory budget, for the
  // formats that have alpha or are read whole.
  void SetDecodeOptions(const DecodeOptions& options) { m_options = options; }

  // The picture's size as shown, from the header alone; *size is set only when the result is ok.
  ImageError ReadSize(const std::string& path, ImageFormat format, ImageSize* size);

  // What Read would allocate for the source, from its header alone: an upper bound, for a build that
  // admits images by their memory. A file that cannot be read, or that Read would refuse at its
  // header, costs next to nothing.
  int64_t EstimateMemory(const std::string& path, ImageFormat format, const Sizer& sizer) const;

  // What one decode may allocate; kDecodeMemoryBudget unless set.
  void SetMemoryBudget(int64_t bytes) { m_nMemoryBudget = bytes; }
  int64_t MemoryBudget() const { return m_nMemoryBudget; }

  // The reduction fast mode uses for a picture of the given size and its thumbnail: 8, 4, 2 or 1.
  static int FastScale(ImageSize picture, ImageSize thumbnail);

 private:
  // What a header says, in the terms the budget counts.
  struct Header {
    ImageSize m_stored;  // as the file stores it
    ImageSize m_shown;   // as a browser shows it
    int m_nChannels = 3;
    int64_t m_nCodecBytes = 0;
    int m_nOrientation = 1;
    bool m_bTurned = false;
  };
  static ImageError ReadHeaderOf(const std::string& path, ImageFormat format, Header* header);

  Result ReadWhole(const std::string& path, ImageFormat format, const Sizer& sizer);

  int64_t m_nMemoryBudget = kDecodeMemoryBudget;
  DecodeOptions m_options;
};

}  // namespace fw
