#include "image/image_file.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

#include "base/file_system.h"
#include "image/bmp_reader.h"
#include "image/bmp_writer.h"
#include "image/jpeg_reader.h"
#include "image/jpeg_writer.h"
#include "image/picture_formats.h"
#include "image/png_reader.h"
#include "image/tiff_reader.h"

namespace fw {

namespace {

void SetError(ImageError* error, int code, std::string text) {
  if (error) *error = MakeImageError(code, std::move(text));
}

// Grey JPEGs (black-and-white photographs) would otherwise get no thumbnail at all: the resampler
// and the JPEG writer take colour only.
std::unique_ptr<RasterImage> GreyToColour(std::unique_ptr<RasterImage> grey) {
  if (!grey || grey->m_nChannels != 1 || grey->m_nBitsPerPixel != 8) return grey;
  auto colour = std::make_unique<RasterImage>();
  uint8_t* out = colour->Allocate(grey->m_nWidth, grey->m_nHeight, 3, 24);
  if (!out) return grey;
  const uint8_t* in = grey->Row(0);
  for (int i = 0; i < grey->m_nSize; ++i) out[3 * i] = out[3 * i + 1] = out[3 * i + 2] = in[i];
  colour->m_nFilterRadius = grey->m_nFilterRadius;
  colour->m_strIccProfile = std::move(grey->m_strIccProfile);
  return colour;
}

std::unique_ptr<RasterImage> ReadJpeg(const std::string& path, ImageError* error, JpegReader& reader) {
  std::FILE* file = OpenFileForReading(path);
  if (!file) {
    SetError(error, kImageCannotOpen, std::strerror(errno));
    return nullptr;
  }
  std::string why;
  std::unique_ptr<RasterImage> image = reader.ReadStream(file, &why);
  std::fclose(file);
  if (!image) SetError(error, reader.OverBudget() ? kImageOverBudget : kImageUndecodable, why);
  return image;
}

std::unique_ptr<RasterImage> ReadJpeg(const std::string& path, ImageError* error,
                                      std::string* damage = nullptr) {
  JpegReader reader;
  std::unique_ptr<RasterImage> image = ReadJpeg(path, error, reader);
  if (damage) *damage = image ? reader.DamageText() : "";
  return image;
}

std::unique_ptr<RasterImage> ReadBmp(const std::string& path, bool bColour, ImageError* error,
                                     std::string* damage = nullptr) {
  BmpReader reader;
  std::string why;
  std::unique_ptr<RasterImage> image = reader.Read(path, &why);
  if (damage) {
    // The reader fills rows it could not read with the row before.
    const bool cut = image && (reader.m_nStatus == BmpReader::kStatusEndOfFile ||
                               reader.m_nStatus == BmpReader::kStatusStreamFailed);
    *damage = cut ? "The bitmap ends before its last row of pixels" : "";
  }
  if (!image) {
    SetError(error,
             reader.LastReason() == BmpReader::Reason::kCannotOpen ? kImageCannotOpen : kImageUndecodable,
             why);
    return nullptr;
  }
  if (bColour && image->m_nBitsPerPixel < 24) {
    image = RasterImage::FromIndexed(*image, reader.Palette(), reader.PaletteEntries());
    if (!image) SetError(error, kImageUndecodable, "Not enough memory for the image");
  }
  return image;
}

bool IsNewerFormat(ImageFormat format) {
  return format == ImageFormat::kPng || format == ImageFormat::kWebp || format == ImageFormat::kTiff ||
         format == ImageFormat::kHeif;
}

// A whole file of one of the newer formats, which their libraries read from memory.
bool ReadPictureBytes(const std::string& path, std::string* bytes, ImageError* error) {
  std::string why;
  switch (ReadWholeFile(path, static_cast<std::uintmax_t>(RasterImage::kMaxBytes), bytes, &why)) {
    case ReadFileResult::kOk:
      return true;
    case ReadFileResult::kTooLarge:
      SetError(error, kImageUndecodable, "The file is too large to decode");
      return false;
    default:
      SetError(error, kImageCannotOpen, why);
      return false;
  }
}

std::unique_ptr<RasterImage> ReadPicture(const std::string& path, const DecodeOptions& options,
                                         ImageError* error) {
  std::string bytes;
  if (!ReadPictureBytes(path, &bytes, error)) return nullptr;
  std::string why;
  std::unique_ptr<RasterImage> image =
      DecodePicture(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), options, &why);
  if (!image) SetError(error, kImageUndecodable, why);
  return image;
}

}  // namespace

bool NeedsWebCopy(ImageFormat format) { return format == ImageFormat::kTiff || format == ImageFormat::kHeif; }

ImageError ReadPictureFileSize(const std::string& path, ImageSize* size) {
  ImageError error;
  std::string why;
  // A kept thumbnail needs only the size, so a large TIFF or PNG is not read whole for it: libtiff
  // seeks to the directory it needs, and a PNG's chunks before its pixels come first. (libheif reads
  // a whole HEIF file even for its boxes, so that is read from memory.)
  if (std::FILE* file = OpenFileForReading(path)) {
    std::string start(1 << 20, '\0');
    start.resize(std::fread(start.data(), 1, start.size(), file));
    const auto* bytes = reinterpret_cast<const uint8_t*>(start.data());
    bool done = false;
    if (IsTiff(bytes, start.size()))
      done = ReadTiffFileSize(file, size, &why);
    else if (IsPng(bytes, start.size()))
      done = ReadPngSize(bytes, start.size(), size, &why);
    std::fclose(file);
    if (done) return error;
  }
  // Otherwise (a WebP, a HEIF, or a file the short reads could not settle) the whole file says.
  std::string bytes;
  if (!ReadPictureBytes(path, &bytes, &error)) return error;
  if (!ReadPictureSize(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), size, &why))
    SetError(&error, kImageUndecodable, why);
  return error;
}

const char* ImageErrorText(int code) {
  switch (code) {
    case kImageOk:
      return "No error";
    case kImageCannotOpen:
      return "The file cannot be opened";
    case kImageUndecodable:
      return "The file cannot be decoded";
    case kImageCannotWrite:
      return "The file cannot be written";
    case kImageUnsupported:
      return "The image cannot be encoded in this format";
    case kImageOverBudget:
      return "The image would take too much memory or time to decode";
    default:
      return "Unknown error";
  }
}

ImageError MakeImageError(int code, std::string text) {
  ImageError error;
  error.m_nCode = code;
  error.m_strText = text.empty() ? ImageErrorText(code) : std::move(text);
  return error;
}

std::unique_ptr<RasterImage> ReadImageFile(const std::string& path, ImageFormat format, ImageError* error,
                                           const DecodeOptions& options) {
  if (IsNewerFormat(format)) return ReadPicture(path, options, error);
  return format == ImageFormat::kBmp ? ReadBmp(path, false, error) : ReadJpeg(path, error);
}

std::unique_ptr<RasterImage> ReadColourImageFile(const std::string& path, ImageFormat format,
                                                 ImageError* error, const DecodeOptions& options,
                                                 std::string* damage) {
  if (damage) damage->clear();
  if (IsNewerFormat(format)) return ReadPicture(path, options, error);
  if (format == ImageFormat::kBmp) return ReadBmp(path, true, error, damage);
  return GreyToColour(ReadJpeg(path, error, damage));
}

std::unique_ptr<RasterImage> ReadWholeImageFile(const std::string& path, ImageFormat format,
                                                int64_t memoryBudget) {
  if (IsNewerFormat(format)) return nullptr;  // thumbnails are JPEG or BMP
  if (format == ImageFormat::kJpeg) {
    JpegReader reader;
    reader.SetMemoryBudget(memoryBudget);
    std::unique_ptr<RasterImage> image = ReadJpeg(path, nullptr, reader);
    return reader.WarningCount() == 0 ? std::move(image) : nullptr;
  }
  // A bitmap states its file size; one that is shorter was cut. The file is held while it decodes,
  // beside its pixels, which are at most what it holds times the expansion the reader allows.
  std::string bytes;
  std::string why;
  const int64_t most = std::min<int64_t>(RasterImage::kMaxBytes + int64_t{4096}, memoryBudget / 2);
  if (ReadWholeFile(path, static_cast<std::uintmax_t>(std::max<int64_t>(most, 0)), &bytes, &why) !=
          ReadFileResult::kOk ||
      bytes.size() < 6)
    return nullptr;
  const auto byte = [&](std::size_t i) { return static_cast<uint32_t>(static_cast<uint8_t>(bytes[i])); };
  const uint32_t stated = byte(2) | byte(3) << 8 | byte(4) << 16 | byte(5) << 24;
  if (stated > bytes.size()) return nullptr;
  BmpReader reader;
  return reader.ReadMemory(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
}

ImageError EncodeThumbnail(const RasterImage& image, ImageFormat format, int jpegQuality, std::string* out) {
  ImageError error;
  std::string bytes;
  if (format == ImageFormat::kJpeg) {
    JpegWriter writer(jpegQuality);
    // An image the encoder refuses gets no file at all.
    std::string why;
    if (!writer.CheckImage(image, &why)) {
      SetError(&error, kImageUnsupported, why);
      return error;
    }
    char* buffer = nullptr;
    std::size_t size = 0;
    std::FILE* memory = open_memstream(&buffer, &size);
    if (!memory) {
      SetError(&error, kImageCannotWrite, "Not enough memory to write the file");
      return error;
    }
    const bool ok = writer.WriteStream(image, memory, &why);
    const bool closed = std::fclose(memory) == 0;
    if (ok && closed) bytes.assign(buffer, size);
    std::free(buffer);
    if (!ok || !closed) {
      SetError(&error, kImageCannotWrite, ok ? "Not enough memory to write the file" : why);
      return error;
    }
  } else if (format == ImageFormat::kBmp) {
    std::ostringstream memory(std::ios::binary);
    BmpWriter writer;
    if (!writer.WriteStream(image, nullptr, memory)) {
      SetError(&error, kImageUnsupported, "");
      return error;
    }
    bytes = std::move(memory).str();
  } else {
    SetError(&error, kImageUnsupported, "Thumbnails are written as JPEG or BMP only");
    return error;
  }
  *out = std::move(bytes);
  return error;
}

ImageError WriteEncodedFile(const std::string& bytes, const std::string& path, const std::string& root) {
  ImageError error;
  std::string why;
  const bool ok = root.empty() ? WriteFileAtomically(path, bytes, &why, WriteSync::kNoSync)
                               : WriteFileBelow(root, path, bytes, &why);
  if (!ok) SetError(&error, kImageCannotOpen, why);
  return error;
}

ImageError WriteThumbnailFile(const RasterImage& image, const std::string& path, ImageFormat format,
                              int jpegQuality, const std::string& root) {
  // Encoded in memory and then written beside the target and renamed, so that a killed build or a
  // full disk never leaves a cut-short thumbnail that a later build would keep.
  std::string bytes;
  ImageError error = EncodeThumbnail(image, format, jpegQuality, &bytes);
  if (!error.IsOk()) return error;
  return WriteEncodedFile(bytes, path, root);
}

}  // namespace fw
