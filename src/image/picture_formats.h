#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "image/picture_codec.h"

namespace fw {

// The readers of the formats beyond JPEG and BMP, one row each, recognised by the file's first bytes.
struct PictureCodec {
  const char* m_szName;  // for messages: "PNG", "WebP", "TIFF", "HEIF"
  bool (*m_pMatches)(const uint8_t* data, size_t size);
  std::unique_ptr<RasterImage> (*m_pDecode)(const uint8_t* data, size_t size, const DecodeOptions& options,
                                            std::string* error);
  bool (*m_pReadSize)(const uint8_t* data, size_t size, ImageSize* shown, std::string* error);
};

// The codec whose signature the bytes start with; null for none (JPEG, BMP or no picture).
const PictureCodec* FindPictureCodec(const uint8_t* data, size_t size);

// Decodes with the codec the bytes name; null with *error when none does or the decode fails.
std::unique_ptr<RasterImage> DecodePicture(const uint8_t* data, size_t size, const DecodeOptions& options,
                                           std::string* error);
bool ReadPictureSize(const uint8_t* data, size_t size, ImageSize* shown, std::string* error);

}  // namespace fw
