#include "image/image_format.h"

#include <cstdio>

#include "base/ascii_case.h"
#include "base/file_system.h"
#include "base/paths.h"
#include "image/heif_reader.h"
#include "image/png_reader.h"
#include "image/tiff_reader.h"
#include "image/webp_reader.h"

namespace fw {

namespace {

// Every JPEG begins with a start-of-image marker and the first marker's 0xFF.
bool SniffJpeg(const uint8_t* bytes, std::size_t size) {
  return size >= 3 && bytes[0] == 0xFF && bytes[1] == 0xD8 && bytes[2] == 0xFF;
}

bool SniffBmp(const uint8_t* bytes, std::size_t size) {
  return size >= 2 && bytes[0] == 'B' && bytes[1] == 'M';
}

}  // namespace

const std::vector<ImageFormatInfo>& ImageFormats() {
  // Built on the first call and kept until the program ends, so references to its rows stay valid.
  static const std::vector<ImageFormatInfo> kFormats = {
      {ImageFormat::kBmp, "BMP", {".bmp"}, SniffBmp},
      {ImageFormat::kJpeg, "JPEG", {".jpg", ".jpeg"}, SniffJpeg},
      {ImageFormat::kPng, "PNG", {".png"}, IsPng},
      {ImageFormat::kWebp, "WebP", {".webp"}, IsWebp},
      {ImageFormat::kTiff, "TIFF", {".tif", ".tiff"}, IsTiff},
      // HEIC from phones, AVIF, and the rarer names of the same container.
      {ImageFormat::kHeif, "HEIF", {".heic", ".heif", ".hif", ".avif"}, IsHeif},
  };
  return kFormats;
}

const ImageFormatInfo& ImageFormatInfoOf(ImageFormat format) {
  for (const ImageFormatInfo& info : ImageFormats())
    if (info.m_format == format) return info;
  // A format without a row gets the first one, BMP, since a reference must be returned.
  return ImageFormats().front();
}

bool ImageFormatOfName(const std::string& path, ImageFormat* format) {
  const std::string ext = AsciiLower(SplitPath(path).m_strExt);
  for (const ImageFormatInfo& info : ImageFormats())
    for (const std::string& candidate : info.m_extensions)
      if (ext == candidate) {
        *format = info.m_format;
        return true;
      }
  return false;
}

bool HasImageExtension(const std::string& path) {
  ImageFormat format;
  return ImageFormatOfName(path, &format);
}

// The first row that accepts the bytes wins, so table order would decide between two sniffers that
// both match.
bool ImageFormatOfBytes(const uint8_t* bytes, std::size_t size, ImageFormat* format) {
  for (const ImageFormatInfo& info : ImageFormats())
    if (info.m_pSniff(bytes, size)) {
      *format = info.m_format;
      return true;
    }
  return false;
}

ImageFormat ImageFormatOf(const std::string& path) {
  ImageFormat format = ImageFormat::kJpeg;
  if (std::FILE* file = OpenFileForReading(path)) {
    uint8_t bytes[kSniffBytes];
    // A short file gives fewer bytes; the sniffers are told the real count and must not read past
    // it.
    const std::size_t size = std::fread(bytes, 1, sizeof bytes, file);
    std::fclose(file);
    // Content goes before the name: a PNG saved as "a.jpg" is taken as PNG.
    if (ImageFormatOfBytes(bytes, size, &format)) return format;
  }
  if (ImageFormatOfName(path, &format)) return format;
  return ImageFormat::kJpeg;
}

namespace {

// "a, b or c".
std::string Enumerate(const std::vector<std::string>& items) {
  std::string words;
  // Each item brings its own separator: none for the first, " or " for the last, a comma between.
  // A single item stands alone.
  for (std::size_t i = 0; i < items.size(); ++i)
    words += (i == 0 ? "" : i + 1 == items.size() ? " or " : ", ") + items[i];
  return words;
}

}  // namespace

std::string ImageExtensionWords() {
  std::vector<std::string> extensions;
  for (const ImageFormatInfo& info : ImageFormats())
    extensions.insert(extensions.end(), info.m_extensions.begin(), info.m_extensions.end());
  return Enumerate(extensions);
}

std::string ImageFormatWords() {
  std::vector<std::string> names;
  for (const ImageFormatInfo& info : ImageFormats()) names.emplace_back(info.m_pszName);
  return Enumerate(names);
}

std::string ImageNamePatterns(const ImageFormatInfo* format) {
  std::string patterns;
  for (const ImageFormatInfo& info : ImageFormats()) {
    // Rows are matched by enumerator, not address, so a copy of a row works as well.
    if (format && info.m_format != format->m_format) continue;
    for (const std::string& ext : info.m_extensions) patterns += (patterns.empty() ? "*" : " *") + ext;
  }
  return patterns;
}

}  // namespace fw
