#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace fw {

// Captions taken from a photo's own metadata when it is added: its description, its title or the date
// it was taken, read with Exiv2 from any format Exiv2 knows (JPEG, PNG, WebP, TIFF, HEIF...).
enum class CaptionSource { kNone, kDescription, kTitle, kDate };

// "none", "description", "title" or "date"; false for any other word.
bool ParseCaptionSource(const std::string& word, CaptionSource* source);
const char* CaptionSourceName(CaptionSource source);

// The caption the metadata gives, "" when it gives none (or the file cannot be read):
//   description: EXIF ImageDescription, else XMP dc:description, else IPTC Caption-Abstract;
//   title: XMP dc:title, else IPTC Object Name;
//   date: the date taken (EXIF DateTimeOriginal, else XMP's creation dates) as YYYY-MM-DD.
// Text that is not UTF-8 is read as Latin-1; placeholders cameras write ("OLYMPUS DIGITAL CAMERA")
// count as none. Since a caption is HTML on the pages and this text comes from a file, "<", ">" and
// "&" are written as entities and line breaks as spaces; at most 1000 bytes are kept.
std::string ReadMetadataCaption(const std::string& path, CaptionSource source);
std::string ReadMetadataCaption(const uint8_t* data, size_t size, CaptionSource source);

// When the photo was taken, for sorting by it: EXIF DateTimeOriginal (else DateTimeDigitized, else
// XMP's creation dates) as seconds since 1970 on the camera's clock, whose zone it does not say, so
// read as UTC; nothing when the file has no such date (or a camera without a clock wrote zeros).
std::optional<std::int64_t> ReadDateTaken(const std::string& path);
std::optional<std::int64_t> ReadDateTaken(const uint8_t* data, size_t size);

}  // namespace fw
