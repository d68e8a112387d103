#pragma once

#include <cstdio>
#include <string>

#include "image/raster_image.h"

namespace fw {

// Encodes 24-bit colour images as baseline JPEG files at a quality from 0 to 100, with libjpeg's defaults
// otherwise. A failure gives false and its text in *error (when given); a partly written file is left in
// place.
//
// Each Write creates the library object anew, so one writer may serve several calls; writers share
// nothing, so each thread uses its own.
class JpegWriter {
 public:
  explicit JpegWriter(int quality);
  virtual ~JpegWriter();
  JpegWriter(const JpegWriter&) = delete;
  JpegWriter& operator=(const JpegWriter&) = delete;

  bool Write(const RasterImage& image, const std::string& path, std::string* error = nullptr);
  // Encodes into an open file, which the caller closes.
  bool WriteStream(const RasterImage& image, FILE* file, std::string* error = nullptr);

  // False, with the reason in *error, for an image the encoder cannot take (not 24-bit colour).
  bool CheckImage(const RasterImage& image, std::string* error = nullptr);

  // libjpeg's state lives in the .cpp file, made anew for each write.
 private:
  int m_nQuality;
};

}  // namespace fw
