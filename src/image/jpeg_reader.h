#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

#include "image/jpeg_decoder.h"
#include "image/raster_image.h"

namespace fw {

// Decodes JPEG files with libjpeg's defaults: R, G, B for colour files (CMYK and YCCK ones converted), one
// grey channel for greyscale files (m_nBitsPerPixel is 8 x channels), turned as the EXIF orientation says
// so that the image is the picture a viewer shows. A library error gives null and its message in
// *error (when given); recoverable damage (a file cut short) only warns, and the image is returned.
//
// Each Read creates the library object anew, so one reader may serve several calls; readers share nothing,
// so each thread uses its own.
class JpegReader {
 public:
  // Progressive files with more scans than this are refused: each scan costs a pass over the whole image,
  // so a small hostile file could otherwise keep the decoder busy for minutes.
  static constexpr int kMaxScans = JpegDecoder::kMaxScans;

  JpegReader();
  virtual ~JpegReader();
  JpegReader(const JpegReader&) = delete;
  JpegReader& operator=(const JpegReader&) = delete;

  std::unique_ptr<RasterImage> Read(const std::string& path, std::string* error = nullptr);
  std::unique_ptr<RasterImage> ReadMemory(const uint8_t* data, size_t size, std::string* error = nullptr);
  // Decodes from an open file, which the caller closes.
  std::unique_ptr<RasterImage> ReadStream(FILE* file, std::string* error = nullptr);

  // The library's warnings during the last read: a file cut short decodes, with at least one.
  long WarningCount() const { return m_decoder.WarningCount(); }
  // Empty, or what damage the last read met (see JpegDecoder::DamageText).
  const std::string& DamageText() const { return m_decoder.DamageText(); }

  // Images whose pixels would take more bytes than this are refused before decoding, and the library's
  // working memory is held to a few times the same; the default is the 2^31 limit of every image.
  void SetMaxImageBytes(int64_t bytes) { m_decoder.SetMaxImageBytes(bytes); }
  // What one decode may allocate (see JpegDecoder::SetMemoryBudget).
  void SetMemoryBudget(int64_t bytes) { m_decoder.SetMemoryBudget(bytes); }
  bool OverBudget() const { return m_decoder.OverBudget(); }

 private:
  JpegDecoder m_decoder;
};

}  // namespace fw
