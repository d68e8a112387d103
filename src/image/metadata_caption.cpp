#include "image/metadata_caption.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <exiv2/exiv2.hpp>
#include <mutex>
#include <string_view>

#include "base/file_system.h"

namespace fw {

namespace {

constexpr size_t kMaxCaptionBytes = 1000;
constexpr std::uintmax_t kMaxFileBytes = std::uintmax_t{1} << 30;

// Exiv2 prints its warnings unless told once not to, and its XMP parser must be set up once before
// threads use it.
void SetUpExiv2() {
  static std::once_flag once;
  std::call_once(once, [] {
    Exiv2::LogMsg::setLevel(Exiv2::LogMsg::mute);
    Exiv2::XmpParser::initialize();
  });
}

// Length of the UTF-8 sequence starting at s[i], or 0 when it is not a valid one.
size_t Utf8Length(std::string_view s, size_t i) {
  const auto byte = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
  const unsigned char c = byte(i);
  size_t n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
  if (n == 0 || (n == 2 && c < 0xC2) || i + n > s.size()) return 0;
  for (size_t k = 1; k < n; ++k)
    if ((byte(i + k) & 0xC0) != 0x80) return 0;
  return n;
}

bool IsUtf8(std::string_view s) {
  for (size_t i = 0; i < s.size();) {
    const size_t n = Utf8Length(s, i);
    if (n == 0) return false;
    i += n;
  }
  return true;
}

std::string Latin1ToUtf8(std::string_view s) {
  std::string out;
  for (unsigned char c : s) {
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else {
      out += static_cast<char>(0xC0 | c >> 6);
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return out;
}

// Placeholders that cameras write into ImageDescription instead of leaving it empty.
bool IsPlaceholder(const std::string& text) {
  static const char* const kPlaceholders[] = {"OLYMPUS DIGITAL CAMERA",
                                              "SONY DSC",
                                              "DIGITAL CAMERA",
                                              "Exif_JPEG_PICTURE",
                                              "default",
                                              "Default",
                                              "Picture"};
  for (const char* p : kPlaceholders)
    if (text == p) return true;
  return false;
}

// Stored text as a caption: UTF-8 (from Latin-1 when it is not already), trimmed, controls and line
// breaks as spaces, markup characters as entities, bounded.
std::string Clean(std::string raw) {
  while (!raw.empty() && raw.back() == '\0') raw.pop_back();
  std::string text = IsUtf8(raw) ? raw : Latin1ToUtf8(raw);
  std::string out;
  for (size_t i = 0; i < text.size();) {
    const size_t n = std::max<size_t>(Utf8Length(text, i), 1);
    const unsigned char c = static_cast<unsigned char>(text[i]);
    std::string piece = c < 0x20 || c == 0x7F ? std::string(" ")
                        : c == '<'            ? std::string("&lt;")
                        : c == '>'            ? std::string("&gt;")
                        : c == '&'            ? std::string("&amp;")
                                              : text.substr(i, n);
    if (piece == " " && (out.empty() || out.back() == ' ')) piece.clear();
    if (out.size() + piece.size() > kMaxCaptionBytes) break;
    out += piece;
    i += n;
  }
  while (!out.empty() && out.back() == ' ') out.pop_back();
  return IsPlaceholder(out) ? std::string() : out;
}

std::string Exif(const Exiv2::ExifData& exif, const char* key) {
  const auto it = exif.findKey(Exiv2::ExifKey(key));
  if (it == exif.end() || it->size() == 0) return "";
  // ASCII tags are read as their bytes: toString would stop at no encoding, but keeps them.
  std::string bytes(it->size(), '\0');
  it->copy(reinterpret_cast<Exiv2::byte*>(bytes.data()), Exiv2::littleEndian);
  return it->typeId() == Exiv2::asciiString || it->typeId() == Exiv2::undefined ? Clean(bytes)
                                                                                : Clean(it->toString());
}

// An XMP value; for a language alternative the default language, else the first there is.
std::string Xmp(const Exiv2::XmpData& xmp, const char* key) {
  const auto it = xmp.findKey(Exiv2::XmpKey(key));
  if (it == xmp.end()) return "";
  if (it->typeId() == Exiv2::langAlt) {
    const auto& value = dynamic_cast<const Exiv2::LangAltValue&>(it->value());
    const auto preferred = value.value_.find("x-default");
    if (preferred != value.value_.end()) return Clean(preferred->second);
    return value.value_.empty() ? "" : Clean(value.value_.begin()->second);
  }
  return Clean(it->toString());
}

std::string Iptc(const Exiv2::IptcData& iptc, const char* key) {
  const auto it = iptc.findKey(Exiv2::IptcKey(key));
  return it == iptc.end() ? "" : Clean(it->toString());
}

// "2023:07:14 18:32:05" (EXIF) or "2023-07-14T18:32" (XMP) as 2023-07-14; "" for anything else (a
// camera without a clock writes "0000:00:00 00:00:00" or spaces).
std::string DateOf(const std::string& stamp) {
  if (stamp.size() < 10) return "";
  for (size_t i : {0, 1, 2, 3, 5, 6, 8, 9})
    if (stamp[i] < '0' || stamp[i] > '9') return "";
  if ((stamp[4] != ':' && stamp[4] != '-') || stamp[7] != stamp[4]) return "";
  const std::string date = stamp.substr(0, 4) + "-" + stamp.substr(5, 2) + "-" + stamp.substr(8, 2);
  const int month = std::stoi(stamp.substr(5, 2));
  const int day = std::stoi(stamp.substr(8, 2));
  if (date.compare(0, 4, "0000") == 0 || month < 1 || month > 12 || day < 1 || day > 31) return "";
  return date;
}

// "2023:07:14 18:32:05" (EXIF) or "2023-07-14T18:32" (XMP) as seconds; the time of day may be missing.
std::optional<std::int64_t> SecondsOf(const std::string& stamp) {
  if (DateOf(stamp).empty()) return std::nullopt;
  namespace chrono = std::chrono;
  const chrono::year_month_day day{chrono::year(std::stoi(stamp.substr(0, 4))),
                                   chrono::month(static_cast<unsigned>(std::stoi(stamp.substr(5, 2)))),
                                   chrono::day(static_cast<unsigned>(std::stoi(stamp.substr(8, 2))))};
  if (!day.ok()) return std::nullopt;
  std::int64_t seconds = chrono::sys_days(day).time_since_epoch() / chrono::seconds(1);
  // The time of day, as far as it goes: hours, minutes, seconds.
  std::size_t at = 11;
  for (int scale : {3600, 60, 1}) {
    if (stamp.size() < at + 2 || stamp[at] < '0' || stamp[at] > '9' || stamp[at + 1] < '0' ||
        stamp[at + 1] > '9')
      break;
    seconds += scale * ((stamp[at] - '0') * 10 + (stamp[at + 1] - '0'));
    at += 3;
  }
  return seconds;
}

std::optional<std::int64_t> DateTakenFromImage(Exiv2::Image& image) {
  image.readMetadata();
  for (const char* key : {"Exif.Photo.DateTimeOriginal", "Exif.Photo.DateTimeDigitized"})
    if (auto seconds = SecondsOf(Exif(image.exifData(), key))) return seconds;
  for (const char* key : {"Xmp.exif.DateTimeOriginal", "Xmp.photoshop.DateCreated", "Xmp.xmp.CreateDate"})
    if (auto seconds = SecondsOf(Xmp(image.xmpData(), key))) return seconds;
  return std::nullopt;
}

std::string FromImage(Exiv2::Image& image, CaptionSource source) {
  image.readMetadata();
  const Exiv2::ExifData& exif = image.exifData();
  const Exiv2::XmpData& xmp = image.xmpData();
  const Exiv2::IptcData& iptc = image.iptcData();
  std::string caption;
  switch (source) {
    case CaptionSource::kDescription:
      caption = Exif(exif, "Exif.Image.ImageDescription");
      if (caption.empty()) caption = Xmp(xmp, "Xmp.dc.description");
      if (caption.empty()) caption = Iptc(iptc, "Iptc.Application2.Caption");
      return caption;
    case CaptionSource::kTitle:
      caption = Xmp(xmp, "Xmp.dc.title");
      if (caption.empty()) caption = Iptc(iptc, "Iptc.Application2.ObjectName");
      return caption;
    case CaptionSource::kDate:
      for (const char* key : {"Exif.Photo.DateTimeOriginal", "Exif.Photo.DateTimeDigitized"})
        if (caption.empty()) caption = DateOf(Exif(exif, key));
      for (const char* key : {"Xmp.exif.DateTimeOriginal", "Xmp.photoshop.DateCreated", "Xmp.xmp.CreateDate"})
        if (caption.empty()) caption = DateOf(Xmp(xmp, key));
      return caption;
    case CaptionSource::kNone:
      break;
  }
  return "";
}

}  // namespace

bool ParseCaptionSource(const std::string& word, CaptionSource* source) {
  for (CaptionSource s :
       {CaptionSource::kNone, CaptionSource::kDescription, CaptionSource::kTitle, CaptionSource::kDate})
    if (word == CaptionSourceName(s)) {
      *source = s;
      return true;
    }
  return false;
}

const char* CaptionSourceName(CaptionSource source) {
  switch (source) {
    case CaptionSource::kDescription:
      return "description";
    case CaptionSource::kTitle:
      return "title";
    case CaptionSource::kDate:
      return "date";
    case CaptionSource::kNone:
      break;
  }
  return "none";
}

std::string ReadMetadataCaption(const std::string& path, CaptionSource source) {
  if (source == CaptionSource::kNone) return "";
  // Read through the base layer, which never blocks on a FIFO and takes the path in native form.
  std::string bytes;
  std::string why;
  if (ReadWholeFile(path, kMaxFileBytes, &bytes, &why) != ReadFileResult::kOk) return "";
  return ReadMetadataCaption(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), source);
}

std::string ReadMetadataCaption(const uint8_t* data, size_t size, CaptionSource source) {
  if (source == CaptionSource::kNone || !data) return "";
  SetUpExiv2();
  try {
    Exiv2::Image::AutoPtr image = Exiv2::ImageFactory::open(data, static_cast<long>(size));
    return image.get() ? FromImage(*image, source) : "";
  } catch (const std::exception&) {
    // A file Exiv2 cannot read has no caption to give; the picture itself is judged by its reader.
    return "";
  }
}

std::optional<std::int64_t> ReadDateTaken(const std::string& path) {
  std::string bytes;
  std::string why;
  if (ReadWholeFile(path, kMaxFileBytes, &bytes, &why) != ReadFileResult::kOk) return std::nullopt;
  return ReadDateTaken(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
}

std::optional<std::int64_t> ReadDateTaken(const uint8_t* data, size_t size) {
  if (!data) return std::nullopt;
  SetUpExiv2();
  try {
    Exiv2::Image::AutoPtr image = Exiv2::ImageFactory::open(data, static_cast<long>(size));
    return image.get() ? DateTakenFromImage(*image) : std::nullopt;
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

}  // namespace fw
