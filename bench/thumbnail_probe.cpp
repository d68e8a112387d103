// Reads each JPEG named on the command line to a 64-pixel-wide thumbnail through the image library and
// drops it: --stream (the default) resamples rows as they are decoded, --whole decodes the whole picture
// first, --fast adds the reduced-scale decode. bench/compare.sh measures its time and peak memory until
// the build itself uses the streaming reader.
#include <algorithm>
#include <cstring>

#include "image/jpeg_reader.h"
#include "image/thumbnail_reader.h"

int main(int argc, char** argv) {
  bool whole = false, fast = false;
  int failed = 0;
  const auto sizer = [](fw::ImageSize p) {
    return fw::ImageSize{64, std::max(1, static_cast<int>(int64_t{p.m_nHeight} * 64 / p.m_nWidth))};
  };
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--whole") == 0) {
      whole = true;
    } else if (std::strcmp(argv[i], "--fast") == 0) {
      fast = true;
    } else if (std::strcmp(argv[i], "--stream") != 0) {
      if (whole) {
        auto image = fw::JpegReader().Read(argv[i]);
        if (!image) {
          ++failed;
          continue;
        }
        const fw::ImageSize target = sizer({image->m_nWidth, image->m_nHeight});
        image->ScaleWidth(target.m_nWidth);
        image->ScaleHeight(target.m_nHeight);
      } else if (!fw::ThumbnailReader().Read(argv[i], fw::ImageFormat::kJpeg, sizer, fast).m_pThumbnail) {
        ++failed;
      }
    }
  }
  return failed ? 1 : 0;
}
