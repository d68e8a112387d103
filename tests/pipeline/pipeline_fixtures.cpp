/*
 * Builds image files on disk for pipeline tests, reads their sizes back and scripts the host side
 * of a build. JPEG and BMP files start from one computed gradient, so a given size and channel
 * count gives the same source pixels on each run. Colour JPEGs go through the project's writer and
 * grey ones straight to libjpeg. FakeHost turns callbacks into an ordered event log that tests
 * count by prefix.
 */
#include "pipeline_fixtures.h"

#include <jpeglib.h>

#include <cstdio>
#include <filesystem>

#include "bmp_fixture.h"
#include "image/bmp_reader.h"
#include "image/jpeg_reader.h"
#include "image/jpeg_writer.h"
#include "image/raster_image.h"
#include "test_support.h"

namespace fw::test {

namespace {

std::unique_ptr<RasterImage> Gradient(int width, int height, int channels) {
  auto image = std::make_unique<RasterImage>();
  uint8_t* p = image->Allocate(width, height, channels, 8 * channels);
  // One pointer crosses all rows, so they must lie without padding. At 4 x 4, the last pixel's
  // third channel is 191 + 72 + 120 = 383, which the mask wraps to 127.
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      for (int c = 0; c < channels; ++c)
        *p++ = static_cast<uint8_t>((x * 255 / width + y * 97 / height + c * 60) & 0xFF);
  return image;
}

void MakeParent(const std::string& path) {
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
}

}  // namespace

void MakeJpeg(const std::string& path, int width, int height, int channels) {
  MakeParent(path);
  auto image = Gradient(width, height, channels);
  if (channels == 3) {
    JpegWriter(90).Write(*image, path);
    return;
  }
  // Our writer takes colour only, so grey sources are written with libjpeg directly.
  jpeg_compress_struct cinfo;
  jpeg_error_mgr jerr;
  cinfo.err = jpeg_std_error(&jerr);
  jpeg_create_compress(&cinfo);
  FILE* f = std::fopen(path.c_str(), "wb");
  jpeg_stdio_dest(&cinfo, f);
  cinfo.image_width = static_cast<JDIMENSION>(width);
  cinfo.image_height = static_cast<JDIMENSION>(height);
  cinfo.input_components = 1;
  cinfo.in_color_space = JCS_GRAYSCALE;
  jpeg_set_defaults(&cinfo);
  jpeg_start_compress(&cinfo, TRUE);
  for (int y = 0; y < height; ++y) {
    JSAMPROW row = image->Row(y);
    jpeg_write_scanlines(&cinfo, &row, 1);
  }
  // Finishing still writes compressed data through f, so the file is closed after it.
  jpeg_finish_compress(&cinfo);
  jpeg_destroy_compress(&cinfo);
  std::fclose(f);
}

void MakeBmp(const std::string& path, int width, int height) {
  MakeParent(path);
  // The temporary gradient lives until the whole statement ends, so the row pointer stays valid
  // while the bytes are built.
  WriteBytes(path, Bmp24Bytes(width, height, Gradient(width, height, 3)->Row(0)));
}

std::pair<int, int> ImageSize(const std::string& path) {
  bool bmp = path.size() > 4 && path.substr(path.size() - 4) == ".bmp";
  std::unique_ptr<RasterImage> image = bmp ? BmpReader().Read(path) : JpegReader().Read(path);
  if (!image) return {-1, -1};
  return {image->m_nWidth, image->m_nHeight};
}

void FakeHost::Step() {
  ++m_nSteps;
  m_events.push_back("step");
  // The count has already gone up, so the first step is 1 and a cancel step of 0 never matches.
  if (m_pCancelJob && m_nSteps == m_nCancelAtStep) m_pCancelJob->m_evCancel.Set();
}

OverwriteAnswer FakeHost::AskOverwrite(const std::string& caption, const std::string& text) {
  m_events.push_back("ask " + caption + ": " + text);
  return m_nNextAnswer < m_answers.size() ? m_answers[m_nNextAnswer++] : OverwriteAnswer::kNo;
}

int FakeHost::Count(const std::string& prefix) const {
  int n = 0;
  // Searching back from position 0 can match only at the start of the event; an empty prefix
  // counts them all.
  for (const std::string& e : m_events) n += e.rfind(prefix, 0) == 0;
  return n;
}

}  // namespace fw::test
