#include "image/png_reader.h"

#include <png.h>

#include <csetjmp>
#include <cstring>
#include <new>
#include <vector>

#include "image/exif_orientation.h"

namespace fw {

namespace {

// libpng reports a fatal error through a longjmp to the setjmp of the call in progress. Everything that
// lives across that jump (the row buffers, the image) is owned by Decoder, outside the jumping frame,
// and freed by its destructor, so the jump skips no C++ destructor.
struct Decoder {
  const uint8_t* m_data;
  size_t m_nSize;
  size_t m_nAt = 8;  // the signature is checked before libpng starts
  png_structp m_png = nullptr;
  png_infop m_info = nullptr;
  std::string m_strError;
  std::vector<uint8_t> m_pixels;
  std::vector<png_bytep> m_rows;

  Decoder(const uint8_t* data, size_t size) : m_data(data), m_nSize(size) {}
  ~Decoder() { png_destroy_read_struct(&m_png, &m_info, nullptr); }
};

void OnError(png_structp png, png_const_charp message) {
  auto* decoder = static_cast<Decoder*>(png_get_error_ptr(png));
  decoder->m_strError = message;
  png_longjmp(png, 1);
}

void OnWarning(png_structp, png_const_charp) {}

void OnRead(png_structp png, png_bytep out, size_t length) {
  auto* decoder = static_cast<Decoder*>(png_get_io_ptr(png));
  if (decoder->m_nSize - decoder->m_nAt < length) png_error(png, "The PNG file is cut short");
  std::memcpy(out, decoder->m_data + decoder->m_nAt, length);
  decoder->m_nAt += length;
}

// Sets up the library and reads the chunks before the pixels; false with the reason otherwise.
bool Start(Decoder& decoder, const DecodeOptions& options) {
  if (!IsPng(decoder.m_data, decoder.m_nSize)) {
    decoder.m_strError = "Not a PNG file";
    return false;
  }
  decoder.m_png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &decoder, OnError, OnWarning);
  if (!decoder.m_png) {
    decoder.m_strError = "Not enough memory to read the file";
    return false;
  }
  decoder.m_info = png_create_info_struct(decoder.m_png);
  if (!decoder.m_info) {
    decoder.m_strError = "Not enough memory to read the file";
    return false;
  }
  if (setjmp(png_jmpbuf(decoder.m_png))) return false;
  png_set_read_fn(decoder.m_png, &decoder, OnRead);
  png_set_sig_bytes(decoder.m_png, 8);
  // A picture at most the budget's pixels; ancillary chunks (text, profile, EXIF) held to a few MiB
  // together, so a small file cannot make the library allocate without end.
  png_set_user_limits(decoder.m_png, 0x7FFFFFFF, 0x7FFFFFFF);
  png_set_chunk_cache_max(decoder.m_png, 1000);
  png_set_chunk_malloc_max(decoder.m_png, std::min<int64_t>(options.m_nMaxImageBytes, 16 << 20));
  png_read_info(decoder.m_png, decoder.m_info);
  return true;
}

int OrientationOf(Decoder& decoder) {
  png_bytep exif = nullptr;
  png_uint_32 length = 0;
  if (png_get_eXIf_1(decoder.m_png, decoder.m_info, &length, &exif) && exif && length > 0)
    return OrientationOfExif(exif, length);
  return ExifOrientation::kNormal;
}

}  // namespace

bool IsPng(const uint8_t* data, size_t size) { return size >= 8 && png_sig_cmp(data, 0, 8) == 0; }

std::unique_ptr<RasterImage> DecodePng(const uint8_t* data, size_t size, const DecodeOptions& options,
                                       std::string* error) {
  Decoder decoder(data, size);
  auto image = std::make_unique<RasterImage>();
  int orientation = ExifOrientation::kNormal;
  const bool ok = [&] {
    if (!Start(decoder, options)) return false;
    if (setjmp(png_jmpbuf(decoder.m_png))) return false;
    png_structp png = decoder.m_png;
    png_infop info = decoder.m_info;
    const png_uint_32 width = png_get_image_width(png, info);
    const png_uint_32 height = png_get_image_height(png, info);
    // Four bytes a pixel while decoding, three kept.
    if (!FitsBudget(width, height, 7, options)) {
      decoder.m_strError = "The picture is too large to decode";
      return false;
    }
    png_set_expand(png);  // palette to R, G, B; grey below 8 bits to 8; tRNS to an alpha channel
    png_set_scale_16(png);
    png_set_gray_to_rgb(png);
    png_set_add_alpha(png, 0xFF, PNG_FILLER_AFTER);
    png_set_interlace_handling(png);
    png_read_update_info(png, info);
    if (png_get_rowbytes(png, info) != size_t{width} * 4) {
      decoder.m_strError = "Unsupported PNG pixel format";
      return false;
    }
    decoder.m_pixels.resize(size_t{width} * height * 4);
    decoder.m_rows.resize(height);
    for (png_uint_32 y = 0; y < height; ++y) decoder.m_rows[y] = &decoder.m_pixels[size_t{width} * 4 * y];
    png_read_image(png, decoder.m_rows.data());
    // An eXIf chunk may follow the pixels; damage after them still leaves the picture, as in a browser.
    if (setjmp(png_jmpbuf(png)) == 0) png_read_end(png, info);
    orientation = OrientationOf(decoder);
    png_charp name = nullptr;
    int compression = 0;
    png_bytep profile = nullptr;
    png_uint_32 profileLength = 0;
    if (png_get_iCCP(png, info, &name, &compression, &profile, &profileLength) && profile)
      image->m_strIccProfile.assign(reinterpret_cast<const char*>(profile), profileLength);
    uint8_t* out = image->Allocate(static_cast<int>(width), static_cast<int>(height), 3, 24);
    if (!out) {
      decoder.m_strError = "Not enough memory for the image";
      return false;
    }
    for (png_uint_32 y = 0; y < height; ++y)
      CompositeRow(decoder.m_rows[y], static_cast<int>(width), options.m_crBackground,
                   out + size_t{width} * 3 * y);
    return true;
  }();
  if (!ok) {
    if (error) *error = decoder.m_strError.empty() ? "The PNG file cannot be decoded" : decoder.m_strError;
    return nullptr;
  }
  decoder.m_pixels = {};
  image = Orient(std::move(image), orientation);
  if (!image && error) *error = "Not enough memory for the image";
  return image;
}

bool ReadPngSize(const uint8_t* data, size_t size, ImageSize* shown, std::string* error) {
  Decoder decoder(data, size);
  DecodeOptions options;
  const bool ok = [&] {
    if (!Start(decoder, options)) return false;
    if (setjmp(png_jmpbuf(decoder.m_png))) return false;
    const int width = static_cast<int>(png_get_image_width(decoder.m_png, decoder.m_info));
    const int height = static_cast<int>(png_get_image_height(decoder.m_png, decoder.m_info));
    // An eXIf chunk before the pixels is seen here; one after them only by a whole decode.
    const bool swap = ExifOrientation::SwapsAxes(OrientationOf(decoder));
    *shown = swap ? ImageSize{height, width} : ImageSize{width, height};
    return true;
  }();
  if (!ok && error)
    *error = decoder.m_strError.empty() ? "The PNG file cannot be decoded" : decoder.m_strError;
  return ok;
}

}  // namespace fw
