#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace fw {

// The image file formats the program reads, and how a file is known to be one: by its first bytes,
// and, for listing folders and filtering file dialogs, by its extension. One row per format in
// ImageFormats(); a new reader adds its enumerator and its row, and every list and dialog follows.

// JPEG and BMP are read and written (thumbnails); PNG, WebP, TIFF and HEIF (HEIC, AVIF) are read.
enum class ImageFormat { kJpeg, kBmp, kPng, kWebp, kTiff, kHeif };

struct ImageFormatInfo {
  ImageFormat m_format;
  const char* m_pszName;                  // for people: "JPEG", "BMP"
  std::vector<std::string> m_extensions;  // lower case, dot included; letter case does not count
  // True when a file that begins with these bytes is of this format (size may be below kSniffBytes).
  bool (*m_pSniff)(const uint8_t* bytes, std::size_t size);
};

// What sniffing reads of a file's beginning.
constexpr std::size_t kSniffBytes = 16;

// In the order a new gallery lists a folder's files: BMP files first, then JPEG files, then the
// formats read since, each format's files by name.
const std::vector<ImageFormatInfo>& ImageFormats();
const ImageFormatInfo& ImageFormatInfoOf(ImageFormat format);

// The name ends in one of the table's extensions, in any letter case.
bool HasImageExtension(const std::string& path);
// The format whose extension the name ends in; false when none.
bool ImageFormatOfName(const std::string& path, ImageFormat* format);
// The format the first bytes of a file show; false when no row recognises them.
bool ImageFormatOfBytes(const uint8_t* bytes, std::size_t size, ImageFormat* format);

// The format of the file at path: its first bytes decide; a file that cannot be read or whose bytes
// no row knows is taken by its extension, and failing that as JPEG, so that its reader says what is
// wrong with it.
ImageFormat ImageFormatOf(const std::string& path);

// For messages: ".bmp, .jpg or .jpeg", and "BMP or JPEG".
std::string ImageExtensionWords();
std::string ImageFormatWords();

// "*.jpg *.jpeg" for a file dialog's filter: the format's extensions, or every format's when null.
std::string ImageNamePatterns(const ImageFormatInfo* format = nullptr);

}  // namespace fw
