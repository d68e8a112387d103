#pragma once

#include <cstdint>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "image/raster_image.h"

namespace fw {

// Encodes an image as an uncompressed bitmap with a 40-byte header, bottom row first, at the image's
// m_nBitsPerPixel: 24 for colour; 1, 4 or 8 for indexed images (1 channel). Other depths get the headers
// and no pixel data.
class BmpWriter {
 public:
  BmpWriter();
  ~BmpWriter();
  BmpWriter(const BmpWriter&) = delete;
  BmpWriter& operator=(const BmpWriter&) = delete;

  // palette: R, G, B triplets, 2^bits entries for 4- and 8-bit images; null writes a grey ramp. 1-bit files
  // always get black and white. False, with the reason in *error (when given), leaves a partial file
  // behind.
  bool Write(const RasterImage& image, const uint8_t* palette, const std::string& path,
             std::string* error = nullptr);
  // The same encoding into a seekable stream, or into bytes in memory.
  bool WriteStream(const RasterImage& image, const uint8_t* palette, std::ostream& out,
                   std::string* error = nullptr);
  bool WriteMemory(const RasterImage& image, const uint8_t* palette, std::vector<uint8_t>* bytes,
                   std::string* error = nullptr);

  int m_nBitCount = 0;
  std::unique_ptr<std::ostream> m_pStream;
};

}  // namespace fw
