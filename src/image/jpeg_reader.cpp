#include "image/jpeg_reader.h"

#include <cstring>
#include <new>

#include "base/file_system.h"
#include "image/exif_orientation.h"

namespace fw {

JpegReader::JpegReader() = default;
JpegReader::~JpegReader() = default;

std::unique_ptr<RasterImage> JpegReader::Read(const std::string& path, std::string* error) {
  FILE* file = OpenFile(path, "rb");
  if (!file) {
    if (error) *error = "Unable to open file " + path;
    return nullptr;
  }
  auto image = ReadStream(file, error);
  std::fclose(file);
  return image;
}

std::unique_ptr<RasterImage> JpegReader::ReadMemory(const uint8_t* data, size_t size, std::string* error) {
  static uint8_t nothing = 0;
  FILE* file = fmemopen(data ? const_cast<uint8_t*>(data) : &nothing, data ? size : 0, "rb");
  if (!file) {
    if (error) *error = "Unable to open memory buffer";
    return nullptr;
  }
  auto image = ReadStream(file, error);
  std::fclose(file);
  return image;
}

namespace {

// Keeps every row, as stored.
class FullImageSink : public JpegRowSink {
 public:
  int ChooseScale(const JpegHeader& header) override {
    m_nOrientation = header.m_nOrientation;
    m_strIccProfile = header.m_strIccProfile;
    return 1;
  }
  bool Begin(int width, int height, int channels, std::string* error) override {
    m_pImage = std::make_unique<RasterImage>();
    if (!m_pImage->Allocate(width, height, channels, 8 * channels)) {
      *error = "Not enough memory for the image";
      return false;
    }
    m_pImage->m_strIccProfile = std::move(m_strIccProfile);
    return true;
  }
  void Row(int y, const uint8_t* row) override {
    std::memcpy(m_pImage->Row(y), row, static_cast<size_t>(m_pImage->m_nWidth) * m_pImage->m_nChannels);
  }
  // The picture, and a turned copy beside it while the orientation is applied.
  int64_t BytesNeeded(int width, int height, int channels) const override {
    const int64_t pixels = int64_t{width} * height * channels;
    return m_nOrientation == ExifOrientation::kNormal ? pixels : 2 * pixels;
  }
  std::unique_ptr<RasterImage> m_pImage;
  int m_nOrientation = ExifOrientation::kNormal;
  std::string m_strIccProfile;
};

}  // namespace

std::unique_ptr<RasterImage> JpegReader::ReadStream(FILE* file, std::string* error) {
  FullImageSink sink;
  if (!m_decoder.Decode(file, sink, error)) return nullptr;
  if (sink.m_nOrientation == ExifOrientation::kNormal) return std::move(sink.m_pImage);
  std::unique_ptr<RasterImage> shown = ExifOrientation::Apply(*sink.m_pImage, sink.m_nOrientation);
  if (!shown) {
    if (error) *error = "Not enough memory for the image";
    return nullptr;
  }
  shown->m_strIccProfile = std::move(sink.m_pImage->m_strIccProfile);
  return shown;
}

}  // namespace fw
