#include "image/tiff_reader.h"

#include <tiffio.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <vector>

#include "image/exif_orientation.h"

namespace fw {

namespace {

// The file's bytes, read by libtiff through these callbacks.
// The file's bytes, in memory or in an open file, read by libtiff through these callbacks.
struct Source {
  // Neither constructor takes ownership: the bytes or the open file stay the caller's. A non-null
  // m_file is what makes OnRead use the file instead of m_data.
  Source(const uint8_t* data, size_t size) : m_data(data), m_nSize(size) {}
  Source(std::FILE* file, toff_t size) : m_file(file), m_nSize(size) {}
  const uint8_t* m_data = nullptr;
  std::FILE* m_file = nullptr;
  toff_t m_nSize;
  // The read position for both kinds of source. It is kept here, not in the FILE, so OnRead seeks
  // before each file read.
  toff_t m_nAt = 0;
  std::string m_strError;  // libtiff's first error message
};

tmsize_t OnRead(thandle_t handle, void* out, tmsize_t length) {
  auto* source = static_cast<Source*>(handle);
  if (length < 0) return 0;
  // A position at or past the end leaves 0 bytes, which also keeps the unsigned subtraction from
  // wrapping. With 100 bytes and position 90, a request for 32 gives 10.
  const toff_t left = source->m_nAt < source->m_nSize ? source->m_nSize - source->m_nAt : 0;
  toff_t n = std::min<toff_t>(left, static_cast<toff_t>(length));
  if (source->m_file) {
    if (fseeko(source->m_file, static_cast<off_t>(source->m_nAt), SEEK_SET) != 0) return 0;
    n = std::fread(out, 1, n, source->m_file);
  } else {
    std::memcpy(out, source->m_data + source->m_nAt, n);
  }
  // Advances by what was really read, since fread may deliver less than was asked for.
  source->m_nAt += n;
  return static_cast<tmsize_t>(n);
}

tmsize_t OnWrite(thandle_t, void*, tmsize_t) { return 0; }

toff_t OnSeek(thandle_t handle, toff_t offset, int whence) {
  auto* source = static_cast<Source*>(handle);
  toff_t base = whence == SEEK_CUR ? source->m_nAt : whence == SEEK_END ? source->m_nSize : 0;
  // Offsets are unsigned, so a sum that would wrap is refused. A position past the end is
  // accepted, and reads there return 0 bytes.
  if (offset > UINT64_MAX - base) return static_cast<toff_t>(-1);
  source->m_nAt = base + offset;
  return source->m_nAt;
}

// Closing the TIFF handle leaves the file open, as it belongs to the caller.
int OnClose(thandle_t) { return 0; }
toff_t OnSize(thandle_t handle) { return static_cast<Source*>(handle)->m_nSize; }

int OnError(TIFF*, void* user, const char*, const char* format, va_list args) {
  auto* source = static_cast<Source*>(user);
  // Only the first message is kept, cut to 255 characters; later ones are dropped so that they
  // cannot replace it.
  if (source->m_strError.empty()) {
    char text[256];
    std::vsnprintf(text, sizeof text, format, args);
    source->m_strError = text;
  }
  return 1;  // handled: nothing goes to stderr
}

int OnWarning(TIFF*, void*, const char*, const char*, va_list) { return 1; }

struct TiffCloser {
  void operator()(TIFF* tiff) const { TIFFClose(tiff); }
};
using Tiff = std::unique_ptr<TIFF, TiffCloser>;

// Returns null with *error set when the source is no TIFF or libtiff cannot open it. error must
// not be null here, unlike in the public functions.
Tiff Open(Source& source, const DecodeOptions& options, std::string* error) {
  uint8_t start[4] = {};
  const bool isTiff =
      source.m_file ? OnRead(&source, start, sizeof start) == sizeof start && IsTiff(start, sizeof start)
                    : IsTiff(source.m_data, source.m_nSize);
  // The signature check moved the position of a file source, and libtiff has to start at the first
  // byte.
  source.m_nAt = 0;
  if (!isTiff) {
    *error = "Not a TIFF file";
    return nullptr;
  }
  TIFFOpenOptions* opts = TIFFOpenOptionsAlloc();
  if (!opts) {
    *error = "Not enough memory to read the file";
    return nullptr;
  }
  // No single allocation of libtiff's beyond the budget (strips and tiles of at least 16 MiB stay
  // possible); the picture itself is measured against the budget before it is decoded.
  const int64_t single =
      std::max<int64_t>(std::min(options.m_nMaxImageBytes, RasterImage::kMaxBytes), 16 << 20);
  // A budget of 4 MiB still gives a limit of 16 MiB here, and one above RasterImage::kMaxBytes is
  // lowered to that.
  TIFFOpenOptionsSetMaxSingleMemAlloc(opts, static_cast<tmsize_t>(single));
  TIFFOpenOptionsSetErrorHandlerExtR(opts, OnError, &source);
  TIFFOpenOptionsSetWarningHandlerExtR(opts, OnWarning, &source);
  // "m": no memory mapping of the callbacks' data; "r": read only.
  Tiff tiff(TIFFClientOpenExt("picture", "rm", &source, OnRead, OnWrite, OnSeek, OnClose, OnSize, nullptr,
                              nullptr, opts));
  // libtiff copies the options while opening, so they can be freed whether or not the open
  // succeeded.
  TIFFOpenOptionsFree(opts);
  if (!tiff) *error = source.m_strError.empty() ? "The TIFF file cannot be read" : source.m_strError;
  return tiff;
}

int OrientationOf(TIFF* tiff) {
  uint16_t orientation = ORIENTATION_TOPLEFT;
  TIFFGetFieldDefaulted(tiff, TIFFTAG_ORIENTATION, &orientation);
  // A tag outside 1 to 8 counts as upright, so callers can rely on the range.
  return orientation >= 1 && orientation <= 8 ? orientation : ExifOrientation::kNormal;
}

}  // namespace

bool IsTiff(const uint8_t* data, size_t size) {
  if (size < 4) return false;
  // Little- or big-endian, classic (42) or BigTIFF (43).
  return (std::memcmp(data, "II", 2) == 0 && (data[2] == 42 || data[2] == 43) && data[3] == 0) ||
         (std::memcmp(data, "MM", 2) == 0 && data[2] == 0 && (data[3] == 42 || data[3] == 43));
}

std::unique_ptr<RasterImage> DecodeTiff(const uint8_t* data, size_t size, const DecodeOptions& options,
                                        std::string* error) {
  Source source(data, size);
  std::string why;
  Tiff tiff = Open(source, options, &why);
  const auto fail = [&](std::string text) -> std::unique_ptr<RasterImage> {
    // libtiff's recorded message wins over the text passed in, which serves when libtiff reported
    // nothing.
    if (error) *error = source.m_strError.empty() ? std::move(text) : source.m_strError;
    return nullptr;
  };
  if (!tiff) return fail(why);
  char message[1024] = "";
  if (!TIFFRGBAImageOK(tiff.get(), message)) return fail(message);
  TIFFRGBAImage rgba;
  // The 1 tells libtiff to stop at the first read error, so damaged data fails the decode instead
  // of giving a partly filled picture. Once this call succeeds, every way out has to call
  // TIFFRGBAImageEnd, as no owner object does it.
  if (!TIFFRGBAImageBegin(&rgba, tiff.get(), 1, message)) return fail(message);
  const int width = static_cast<int>(rgba.width);
  const int height = static_cast<int>(rgba.height);
  // Keep the stored order (the request equal to the file's own orientation asks libtiff for no flip);
  // the turn is applied below as for every other format, 5 to 8 included, which libtiff cannot.
  const int orientation = OrientationOf(tiff.get());
  // Orientations 5 to 8 differ from 1 to 4 by a swap of axes, which libtiff leaves alone. A file
  // with 6 therefore requests 2, the value libtiff pairs with it, and no flip takes place.
  rgba.req_orientation = static_cast<uint16_t>(orientation <= 4 ? orientation : orientation - 4);
  // libtiff's four bytes a pixel, three kept.
  if (!FitsBudget(rgba.width, rgba.height, 7, options)) {
    TIFFRGBAImageEnd(&rgba);
    return fail("The picture is too large to decode");
  }
  std::vector<uint32_t> raster;
  // The vector reports a failed allocation by throwing, while callers of this function expect null
  // and a message.
  try {
    raster.resize(size_t(width) * height);
  } catch (const std::bad_alloc&) {
    TIFFRGBAImageEnd(&rgba);
    return fail("Not enough memory for the image");
  }
  const int got = TIFFRGBAImageGet(&rgba, raster.data(), rgba.width, rgba.height);
  TIFFRGBAImageEnd(&rgba);
  if (!got) return fail("The TIFF file cannot be decoded");
  auto image = std::make_unique<RasterImage>();
  uint8_t* out = image->Allocate(width, height, 3, 24);
  if (!out) return fail("Not enough memory for the image");
  // The background is read as 0xRRGGBB, in the same channel order as c below.
  const unsigned bg[3] = {options.m_crBackground >> 16 & 0xFF, options.m_crBackground >> 8 & 0xFF,
                          options.m_crBackground & 0xFF};
  // libtiff's pixels are premultiplied (it multiplies straight alpha itself), so the background adds
  // what the pixel lets through.
  for (size_t i = 0; i < raster.size(); ++i, out += 3) {
    // Adding 127 before the division rounds to nearest. With a = 128, c = 100 and a background of
    // 255, the background adds (255 * 127 + 127) / 255 = 127, giving 227. The cap at 255 matters
    // when a colour exceeds its alpha: c = 200 would otherwise reach 327 and wrap.
    const uint32_t p = raster[i];
    const unsigned a = TIFFGetA(p);
    const unsigned c[3] = {TIFFGetR(p), TIFFGetG(p), TIFFGetB(p)};
    for (int k = 0; k < 3; ++k)
      out[k] = a == 255 ? c[k] : static_cast<uint8_t>(std::min(255u, c[k] + (bg[k] * (255 - a) + 127) / 255));
  }
  uint32_t profileLength = 0;
  void* profile = nullptr;
  // The profile's memory belongs to libtiff, so it is copied while the handle is still open.
  if (TIFFGetField(tiff.get(), TIFFTAG_ICCPROFILE, &profileLength, &profile) && profile)
    image->m_strIccProfile.assign(static_cast<const char*>(profile), profileLength);
  image = Orient(std::move(image), orientation);
  if (!image) return fail("Not enough memory for the image");
  return image;
}

namespace {

bool SizeOf(Source& source, ImageSize* shown, std::string* error) {
  std::string why;
  Tiff tiff = Open(source, DecodeOptions{}, &why);
  if (!tiff) {
    if (error) *error = why;
    return false;
  }
  uint32_t width = 0, height = 0;
  if (!TIFFGetField(tiff.get(), TIFFTAG_IMAGEWIDTH, &width) ||
      !TIFFGetField(tiff.get(), TIFFTAG_IMAGELENGTH, &height) || width == 0 || height == 0 ||
      width > INT32_MAX || height > INT32_MAX) {
    if (error) *error = "The TIFF file has no picture size";
    return false;
  }
  const bool swap = ExifOrientation::SwapsAxes(OrientationOf(tiff.get()));
  *shown = swap ? ImageSize{int(height), int(width)} : ImageSize{int(width), int(height)};
  return true;
}

}  // namespace

bool ReadTiffSize(const uint8_t* data, size_t size, ImageSize* shown, std::string* error) {
  Source source(data, size);
  return SizeOf(source, shown, error);
}

bool ReadTiffFileSize(std::FILE* file, ImageSize* shown, std::string* error) {
  if (fseeko(file, 0, SEEK_END) != 0 || ftello(file) < 0) {
    if (error) *error = "The TIFF file cannot be read";
    return false;
  }
  Source source(file, static_cast<toff_t>(ftello(file)));
  return SizeOf(source, shown, error);
}

}  // namespace fw
