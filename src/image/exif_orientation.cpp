#include "image/exif_orientation.h"

#include <libexif/exif-data.h>

#include <cstring>

namespace fw {

int ExifOrientation::FromApp1(const uint8_t* data, size_t size) {
  static const uint8_t kHeader[6] = {'E', 'x', 'i', 'f', 0, 0};
  if (!data || size < sizeof kHeader || std::memcmp(data, kHeader, sizeof kHeader) != 0) return kNormal;
  ExifData* exif = exif_data_new();
  if (!exif) return kNormal;
  // Read the block as it is: by default libexif adds the tags the standard requires, Orientation among them.
  exif_data_unset_option(exif, EXIF_DATA_OPTION_FOLLOW_SPECIFICATION);
  exif_data_load_data(exif, data, static_cast<unsigned int>(size));
  int orientation = kNormal;
  ExifEntry* entry = exif_content_get_entry(exif->ifd[EXIF_IFD_0], EXIF_TAG_ORIENTATION);
  if (entry && entry->format == EXIF_FORMAT_SHORT && entry->components >= 1 && entry->data &&
      entry->size >= 2) {
    const int value = exif_get_short(entry->data, exif_data_get_byte_order(exif));
    if (value >= 1 && value <= 8) orientation = value;
  }
  exif_data_unref(exif);
  return orientation;
}

ExifOrientation::Map ExifOrientation::SourceMap(int orientation, int width, int height) {
  const int w = width - 1;
  const int h = height - 1;
  switch (orientation) {
    case 2:
      return {-1, 0, w, 0, 1, 0};  // mirrored left to right
    case 3:
      return {-1, 0, w, 0, -1, h};  // turned by 180 degrees
    case 4:
      return {1, 0, 0, 0, -1, h};  // mirrored top to bottom
    case 5:
      return {0, 1, 0, 1, 0, 0};  // mirrored along the main diagonal
    case 6:
      return {0, 1, 0, -1, 0, h};  // to be turned clockwise
    case 7:
      return {0, -1, w, -1, 0, h};  // mirrored along the other diagonal
    case 8:
      return {0, -1, w, 1, 0, 0};  // to be turned anticlockwise
    default:
      return {1, 0, 0, 0, 1, 0};
  }
}

std::unique_ptr<RasterImage> ExifOrientation::Apply(const RasterImage& stored, int orientation) {
  if (orientation < 2 || orientation > 8 || !stored.m_pBits) return nullptr;
  const int channels = stored.m_nChannels;
  if ((channels != 1 && channels != 3) || stored.m_nBitsPerPixel != 8 * channels) return nullptr;
  const bool swap = SwapsAxes(orientation);
  const int width = swap ? stored.m_nHeight : stored.m_nWidth;
  const int height = swap ? stored.m_nWidth : stored.m_nHeight;
  auto shown = std::make_unique<RasterImage>();
  shown->m_nFilterRadius = stored.m_nFilterRadius;
  if (!shown->Allocate(width, height, channels, stored.m_nBitsPerPixel)) return nullptr;
  const Map m = SourceMap(orientation, stored.m_nWidth, stored.m_nHeight);
  const uint8_t* src = stored.m_pBits.get();
  const ptrdiff_t stride = ptrdiff_t{stored.m_nWidth} * channels;
  for (int y = 0; y < height; ++y) {
    uint8_t* out = shown->Row(y);
    // Along a shown row the source moves by a fixed step, so only the row's first pixel is mapped.
    const ptrdiff_t column = ptrdiff_t{m.m_nColumnY} * y + m.m_nColumnBase;
    const ptrdiff_t row = ptrdiff_t{m.m_nRowY} * y + m.m_nRowBase;
    const uint8_t* p = src + row * stride + column * channels;
    const ptrdiff_t step = m.m_nColumnX * channels + m.m_nRowX * stride;
    for (int x = 0; x < width; ++x, p += step, out += channels)
      for (int c = 0; c < channels; ++c) out[c] = p[c];
  }
  return shown;
}

}  // namespace fw
