#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "image/raster_image.h"

namespace fw {

// EXIF Orientation, 1 to 8: how the stored pixels are turned to give the picture a viewer shows. 1 is "as
// stored"; 2 to 4 mirror or turn by 180 degrees; 5 to 8 also swap the axes (a camera held sideways).
class ExifOrientation {
 public:
  static constexpr int kNormal = 1;

  // The Orientation tag of an APP1 payload ("Exif\0\0" and a TIFF block), read with libexif; 1 when the
  // payload is no EXIF block, has no such tag, or holds a value outside 1 to 8.
  static int FromApp1(const uint8_t* data, size_t size);

  // True for 5 to 8, whose pictures are as wide as the stored image is high.
  static bool SwapsAxes(int orientation) { return orientation >= 5 && orientation <= 8; }

  // Where shown pixel (x, y) comes from in a stored image of width x height: the source column is
  // m_nColumnX * x + m_nColumnY * y + m_nColumnBase, and likewise the row. Orientation 1 is the identity.
  struct Map {
    int m_nColumnX, m_nColumnY, m_nColumnBase;
    int m_nRowX, m_nRowY, m_nRowBase;
  };
  static Map SourceMap(int orientation, int width, int height);

  // The picture as a viewer shows it: a new image for 2 to 8, null for 1, for any other value, or when
  // the image is not 1 or 3 channels of 8 bits or no memory is left.
  static std::unique_ptr<RasterImage> Apply(const RasterImage& stored, int orientation);
};

}  // namespace fw
