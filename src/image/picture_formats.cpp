#include "image/picture_formats.h"

#include <iterator>

#include "image/heif_reader.h"
#include "image/png_reader.h"
#include "image/tiff_reader.h"
#include "image/webp_reader.h"

namespace fw {

namespace {

const PictureCodec kCodecs[] = {
    {"PNG", IsPng, DecodePng, ReadPngSize},
    {"WebP", IsWebp, DecodeWebp, ReadWebpSize},
    {"TIFF", IsTiff, DecodeTiff, ReadTiffSize},
    {"HEIF", IsHeif, DecodeHeif, ReadHeifSize},
};

constexpr const char* kUnknown = "The file is not a picture in a format that can be read";

}  // namespace

const PictureCodec* FindPictureCodec(const uint8_t* data, size_t size) {
  // The first match wins, so row order decides between overlapping tests; the result points into
  // the static table and is not the caller's to free.
  for (const PictureCodec& codec : kCodecs)
    if (codec.m_pMatches(data, size)) return &codec;
  return nullptr;
}

std::unique_ptr<RasterImage> DecodePicture(const uint8_t* data, size_t size, const DecodeOptions& options,
                                           std::string* error) {
  const PictureCodec* codec = FindPictureCodec(data, size);
  if (!codec) {
    // A null error is allowed here, and the text is left out.
    if (error) *error = kUnknown;
    return nullptr;
  }
  return codec->m_pDecode(data, size, options, error);
}

bool ReadPictureSize(const uint8_t* data, size_t size, ImageSize* shown, std::string* error) {
  const PictureCodec* codec = FindPictureCodec(data, size);
  if (!codec) {
    if (error) *error = kUnknown;
    return false;
  }
  return codec->m_pReadSize(data, size, shown, error);
}

}  // namespace fw
