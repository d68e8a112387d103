#include "image/webp_reader.h"

#include <webp/decode.h>
#include <webp/demux.h>

#include <cstring>
#include <vector>

#include "image/exif_orientation.h"

namespace fw {

namespace {

struct DemuxDeleter {
  void operator()(WebPDemuxer* demux) const { WebPDemuxDelete(demux); }
};
using Demux = std::unique_ptr<WebPDemuxer, DemuxDeleter>;

struct AnimDeleter {
  void operator()(WebPAnimDecoder* decoder) const { WebPAnimDecoderDelete(decoder); }
};

Demux Open(const uint8_t* data, size_t size, std::string* error) {
  if (!IsWebp(data, size)) {
    *error = "Not a WebP file";
    return nullptr;
  }
  WebPData bytes{data, size};
  // WebPDemux accepts only a complete file, so one that is cut short gives null here, before any
  // pixel is decoded.
  Demux demux(WebPDemux(&bytes));
  if (!demux) *error = "The WebP file is damaged or cut short";
  return demux;
}

// Copies the first chunk of that name, because the iterator's bytes are not the caller's to keep.
// A missing chunk gives an empty string, and the iterator is released only when the lookup
// succeeded.
std::string Chunk(WebPDemuxer* demux, const char* fourcc) {
  WebPChunkIterator chunk;
  std::string bytes;
  if (WebPDemuxGetChunk(demux, fourcc, 1, &chunk)) {
    bytes.assign(reinterpret_cast<const char*>(chunk.chunk.bytes), chunk.chunk.size);
    WebPDemuxReleaseChunkIterator(&chunk);
  }
  return bytes;
}

int OrientationOf(WebPDemuxer* demux) {
  const std::string exif = Chunk(demux, "EXIF");
  return OrientationOfExif(reinterpret_cast<const uint8_t*>(exif.data()), exif.size());
}

// The first frame as R, G, B, A (straight alpha) on the canvas, width x height.
bool DecodeFirstFrame(const uint8_t* data, size_t size, WebPDemuxer* demux, int width, int height,
                      std::vector<uint8_t>* rgba, std::string* error) {
  rgba->resize(size_t(width) * height * 4);
  // Animations need their own decoder: the plain call below does not take them, and a frame may
  // cover only part of the canvas, whereas this decoder returns the whole canvas.
  if (WebPDemuxGetI(demux, WEBP_FF_FORMAT_FLAGS) & ANIMATION_FLAG) {
    WebPAnimDecoderOptions options;
    WebPAnimDecoderOptionsInit(&options);
    options.color_mode = MODE_RGBA;
    options.use_threads = 0;
    WebPData bytes{data, size};
    std::unique_ptr<WebPAnimDecoder, AnimDeleter> anim(WebPAnimDecoderNew(&bytes, &options));
    uint8_t* frame = nullptr;
    int timestamp = 0;
    if (!anim || !WebPAnimDecoderGetNext(anim.get(), &frame, &timestamp)) {
      *error = "The WebP animation cannot be decoded";
      return false;
    }
    // The frame's memory belongs to the decoder and goes with it on return, hence the copy. It is
    // canvas width x height x 4 bytes, the size of rgba.
    std::memcpy(rgba->data(), frame, rgba->size());
    return true;
  }
  if (!WebPDecodeRGBAInto(data, size, rgba->data(), rgba->size(), width * 4)) {
    *error = "The WebP file cannot be decoded";
    return false;
  }
  return true;
}

}  // namespace

bool IsWebp(const uint8_t* data, size_t size) {
  // Bytes 4 to 7 hold the RIFF length and are not compared.
  return size >= 12 && std::memcmp(data, "RIFF", 4) == 0 && std::memcmp(data + 8, "WEBP", 4) == 0;
}

std::unique_ptr<RasterImage> DecodeWebp(const uint8_t* data, size_t size, const DecodeOptions& options,
                                        std::string* error) {
  std::string why;
  Demux demux = Open(data, size, &why);
  if (!demux) {
    if (error) *error = why;
    return nullptr;
  }
  const int width = static_cast<int>(WebPDemuxGetI(demux.get(), WEBP_FF_CANVAS_WIDTH));
  const int height = static_cast<int>(WebPDemuxGetI(demux.get(), WEBP_FF_CANVAS_HEIGHT));
  // The frame and, for an animation, the decoder's canvas and its previous frame: four bytes each.
  const bool animated = WebPDemuxGetI(demux.get(), WEBP_FF_FORMAT_FLAGS) & ANIMATION_FLAG;
  // A still picture counts 4 bytes for RGBA and 3 for the result, 7 in all; an animation adds 4 +
  // 4 for the decoder's two canvases, making 15. At 1000 x 1000 that is 7,000,000 against
  // 15,000,000 bytes. The check comes before DecodeFirstFrame allocates anything.
  if (!FitsBudget(width, height, animated ? 15 : 7, options)) {
    if (error) *error = "The picture is too large to decode";
    return nullptr;
  }
  std::vector<uint8_t> rgba;
  if (!DecodeFirstFrame(data, size, demux.get(), width, height, &rgba, &why)) {
    if (error) *error = why;
    return nullptr;
  }
  auto image = std::make_unique<RasterImage>();
  uint8_t* out = image->Allocate(width, height, 3, 24);
  if (!out) {
    if (error) *error = "Not enough memory for the image";
    return nullptr;
  }
  // The offsets are computed in size_t because an int would overflow on large canvases: 30000 x
  // 30000 x 4 is 3,600,000,000.
  for (int y = 0; y < height; ++y)
    CompositeRow(&rgba[size_t(width) * 4 * y], width, options.m_crBackground, out + size_t(width) * 3 * y);
  image->m_strIccProfile = Chunk(demux.get(), "ICCP");
  image = Orient(std::move(image), OrientationOf(demux.get()));
  if (!image && error) *error = "Not enough memory for the image";
  return image;
}

bool ReadWebpSize(const uint8_t* data, size_t size, ImageSize* shown, std::string* error) {
  std::string why;
  Demux demux = Open(data, size, &why);
  if (!demux) {
    if (error) *error = why;
    return false;
  }
  const int width = static_cast<int>(WebPDemuxGetI(demux.get(), WEBP_FF_CANVAS_WIDTH));
  const int height = static_cast<int>(WebPDemuxGetI(demux.get(), WEBP_FF_CANVAS_HEIGHT));
  const bool swap = ExifOrientation::SwapsAxes(OrientationOf(demux.get()));
  *shown = swap ? ImageSize{height, width} : ImageSize{width, height};
  return true;
}

}  // namespace fw
