#include "pipeline/build_manifest.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <cstdint>
#include <string_view>

namespace fw {

namespace {

constexpr const char* kHeaderV1 = "Folioweave build record 1\n";
constexpr const char* kHeader = "Folioweave build record 2\n";
constexpr const char* kCheck = "check ";

struct FormatWord {
  ImageFormat m_format;
  const char* m_pszWord;
};
constexpr FormatWord kFormatWords[] = {
    {ImageFormat::kJpeg, "jpeg"}, {ImageFormat::kBmp, "bmp"},   {ImageFormat::kPng, "png"},
    {ImageFormat::kWebp, "webp"}, {ImageFormat::kTiff, "tiff"}, {ImageFormat::kHeif, "heif"},
};

bool IsEscaped(unsigned char c) { return c < 0x20 || c == 0x7F || c == '%'; }

// Lower-case digits give -1, so "%0a" is refused and "%0A" is the one accepted form.
int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Decimal, at most 19 digits, with a leading "-" only where allowed.
bool ParseNumber(std::string_view text, bool bSigned, std::int64_t* value) {
  const std::size_t digits = text.size() - (bSigned && !text.empty() && text[0] == '-' ? 1 : 0);
  if (digits == 0 || digits > 19) return false;
  const char* end = text.data() + text.size();
  const auto [ptr, error] = std::from_chars(text.data(), end, *value);
  return error == std::errc() && ptr == end && (bSigned || *value >= 0);
}

bool DecodeName(std::string_view text, std::string* name) {
  name->clear();
  for (std::size_t i = 0; i < text.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (c == '%') {
      if (i + 2 >= text.size()) return false;
      const int high = HexValue(text[i + 1]);
      const int low = HexValue(text[i + 2]);
      if (high < 0 || low < 0) return false;
      const unsigned char decoded = static_cast<unsigned char>(high * 16 + low);
      if (!IsEscaped(decoded)) return false;  // one spelling per name
      name->push_back(static_cast<char>(decoded));
      i += 2;
    } else if (IsEscaped(c)) {
      return false;
    } else {
      name->push_back(static_cast<char>(c));
    }
    if (name->size() > kMaxManifestName) return false;
  }
  return true;
}

bool ParseUnsigned(std::string_view text, std::uint64_t* value) {
  if (text.empty() || text.size() > 20 || text[0] == '-' || text[0] == '+') return false;
  const char* end = text.data() + text.size();
  const auto [ptr, error] = std::from_chars(text.data(), end, *value);
  return error == std::errc() && ptr == end;
}

bool ParseSide(std::string_view text, int* value) {
  std::int64_t number = 0;
  if (!ParseNumber(text, false, &number) || number <= 0 || number > INT32_MAX) return false;
  *value = static_cast<int>(number);
  return true;
}

bool ParseFormat(std::string_view text, ImageFormat* format) {
  for (const FormatWord& word : kFormatWords) {
    if (text == word.m_pszWord) {
      *format = word.m_format;
      return true;
    }
  }
  return false;
}

const char* FormatWordOf(ImageFormat format) {
  for (const FormatWord& word : kFormatWords)
    if (word.m_format == format) return word.m_pszWord;
  return kFormatWords[0].m_pszWord;
}

// FNV-1a, 64 bits: enough to tell a damaged record, not meant to stop anyone.
std::uint64_t HashOf(const char* bytes, std::size_t size) {
  std::uint64_t hash = 0xcbf29ce484222325u;
  for (std::size_t i = 0; i < size; ++i) {
    hash ^= static_cast<unsigned char>(bytes[i]);
    hash *= 0x100000001b3u;
  }
  return hash;
}

std::string HexOf(std::uint64_t value) {
  static const char kHex[] = "0123456789abcdef";
  std::string text(16, '0');
  for (int i = 15; i >= 0; --i, value >>= 4) text[static_cast<std::size_t>(i)] = kHex[value & 15];
  return text;
}

// A path below the folder: relative, no empty, "." or ".." piece, no NUL.
bool StaysBelow(std::string_view name) {
  if (name.empty() || name.find('\0') != std::string_view::npos) return false;
  std::size_t start = 0;
  for (;;) {
    const std::size_t end = std::min(name.find('/', start), name.size());
    const std::string_view piece = name.substr(start, end - start);
    if (piece.empty() || piece == "." || piece == "..") return false;
    if (end == name.size()) return true;
    start = end + 1;
  }
}

// The line's first `count` words (at most kMostWords), split at single spaces, and the rest as *rest
// (which may hold spaces); false when it has fewer.
constexpr std::size_t kMostWords = 7;
bool SplitLine(std::string_view line, std::size_t count, std::string_view* words, std::string_view* rest) {
  std::size_t pos = 0;
  for (std::size_t i = 0; i < count; ++i) {
    const std::size_t space = line.find(' ', pos);
    if (space == std::string_view::npos) return false;
    words[i] = line.substr(pos, space - pos);
    pos = space + 1;
  }
  *rest = line.substr(pos);
  return true;
}

// False when the map has the name already. A build writes its lines in name order, which makes each
// one the last so far.
template <typename Map>
bool AddInOrder(Map& map, std::string&& name, const typename Map::mapped_type& value) {
  if (map.empty() || map.rbegin()->first < name) {
    map.emplace_hint(map.end(), std::move(name), value);
    return true;
  }
  return map.emplace(std::move(name), value).second;
}

// Empty when the line is sound, else what is wrong with it.
std::string ParseLine(std::string_view line, bool v1, std::size_t nMaxEntries, Manifest* manifest) {
  const std::string shape = v1 ? " is not a size, a time and a name" : " is not a file or photo line";
  std::string_view words[kMostWords];
  std::string_view text;
  std::string name;
  const char kind = v1 ? 'f' : line.size() > 1 && line[1] == ' ' ? line[0] : '?';
  const std::string_view fields = v1 ? line : line.substr(std::min<std::size_t>(2, line.size()));
  FileStamp stamp;
  ImageNote image;
  PhotoNote photo;
  bool sound = false;
  switch (kind) {
    case 'f':
      sound = SplitLine(fields, 2, words, &text) && ParseNumber(words[0], false, &stamp.m_nSize) &&
              ParseNumber(words[1], true, &stamp.m_nModifiedNs);
      break;
    case 'i':
      sound = SplitLine(fields, 6, words, &text) && ParseNumber(words[0], false, &stamp.m_nSize) &&
              ParseNumber(words[1], true, &stamp.m_nModifiedNs) &&
              ParseUnsigned(words[2], &image.m_identity.m_nInode) && image.m_identity.m_nInode > 0 &&
              ParseNumber(words[3], true, &image.m_identity.m_nChangedNs) && ParseSide(words[4], &image.m_nWidth) &&
              ParseSide(words[5], &image.m_nHeight);
      break;
    case 'p':
      sound = SplitLine(fields, 7, words, &text) && ParseFormat(words[0], &photo.m_format) &&
              ParseSide(words[1], &photo.m_nWidth) && ParseSide(words[2], &photo.m_nHeight) &&
              ParseNumber(words[3], false, &photo.m_stamp.m_nSize) &&
              ParseNumber(words[4], true, &photo.m_stamp.m_nModifiedNs) &&
              ParseUnsigned(words[5], &photo.m_identity.m_nInode) && photo.m_identity.m_nInode > 0 &&
              ParseNumber(words[6], true, &photo.m_identity.m_nChangedNs);
      break;
    default:
      break;
  }
  if (!sound || !DecodeName(text, &name) || name.empty()) return shape;
  if (!StaysBelow(name)) return " names a file outside the thumbnail folder";
  if (kind == 'p') {
    if (manifest->m_photos.size() >= nMaxEntries)
      return "+it lists more than " + std::to_string(nMaxEntries) + " photos";
    if (!AddInOrder(manifest->m_photos, std::move(name), photo)) return " names a photo twice";
    return "";
  }
  if (manifest->m_files.size() >= nMaxEntries)
    return "+it lists more than " + std::to_string(nMaxEntries) + " files";
  if (!AddInOrder(manifest->m_files, std::string(name), stamp)) return " names a file twice";
  if (kind == 'i') AddInOrder(manifest->m_images, std::move(name), image);
  return "";
}

void AppendName(std::string& text, const std::string& name) {
  static const char kHex[] = "0123456789ABCDEF";
  for (char ch : name) {
    const unsigned char c = static_cast<unsigned char>(ch);
    if (IsEscaped(c)) {
      text += '%';
      text += kHex[c >> 4];
      text += kHex[c & 15];
    } else {
      text += ch;
    }
  }
}

}  // namespace

ManifestLimits ManifestLimitsFor(std::size_t nImages) {
  ManifestLimits limits;
  // Past what any project file can list, the floors would be the least of the worries; the
  // multiplication stays far from overflowing either way.
  const std::size_t entries = std::min<std::size_t>(nImages, std::size_t{1} << 32) * kManifestEntriesPerImage;
  limits.m_nEntries = std::max(limits.m_nEntries, entries);
  limits.m_nBytes = std::max<std::uintmax_t>(limits.m_nBytes, entries * kManifestBytesPerEntry);
  return limits;
}

bool ParseManifest(const std::string& bytes, Manifest* manifest, std::string* why,
                   const ManifestLimits& limits) {
  *manifest = Manifest();
  // Nothing read of a record that is not sound is kept.
  auto refuse = [manifest, why](std::string reason) {
    *why = std::move(reason);
    *manifest = Manifest();
    return false;
  };
  const std::string v1 = kHeaderV1;
  const std::string v2 = kHeader;
  const bool bV1 = bytes.compare(0, v1.size(), v1) == 0;
  if (!bV1 && bytes.compare(0, v2.size(), v2) != 0) return refuse("it does not begin as a build record does");
  std::size_t pos = v1.size();  // both headers are as long
  std::size_t line = 1;
  bool checked = false;
  const std::string_view all = bytes;
  const std::string_view check = kCheck;
  while (pos < bytes.size()) {
    ++line;
    const std::size_t end = bytes.find('\n', pos);
    auto where = [line] { return "line " + std::to_string(line); };
    if (end == std::string::npos) return refuse(where() + " is cut short");
    const std::string_view text = all.substr(pos, end - pos);
    if (!bV1 && text.substr(0, check.size()) == check) {
      if (end + 1 != bytes.size()) return refuse(where() + " is a check before the last line");
      checked = text.substr(check.size()) == HexOf(HashOf(bytes.data(), pos));
      break;
    }
    const std::string wrong = ParseLine(text, bV1, limits.m_nEntries, manifest);
    if (!wrong.empty()) return refuse(wrong[0] == '+' ? wrong.substr(1) : where() + wrong);
    pos = end + 1;
  }
  // Notes of a record that is not as a build wrote it are not to be relied on; its files still are
  // the gallery's, as in a record without notes.
  if (!checked) {
    manifest->m_images.clear();
    manifest->m_photos.clear();
  }
  return true;
}

std::string SerializeManifest(const Manifest& manifest) {
  std::string text = kHeader;
  // Numbers, each followed by a space, without a string of their own.
  auto number = [&text](auto value) {
    char digits[24];
    const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
    text.append(digits, end);
    text += ' ';
  };
  // The notes come in name order, as the files do: one cursor walks them.
  auto image = manifest.m_images.begin();
  for (const auto& [name, stamp] : manifest.m_files) {
    while (image != manifest.m_images.end() && image->first < name) ++image;
    const bool noted = image != manifest.m_images.end() && image->first == name;
    text += noted ? "i " : "f ";
    number(stamp.m_nSize);
    number(stamp.m_nModifiedNs);
    if (noted) {
      number(image->second.m_identity.m_nInode);
      number(image->second.m_identity.m_nChangedNs);
      number(image->second.m_nWidth);
      number(image->second.m_nHeight);
    }
    AppendName(text, name);
    text += '\n';
  }
  for (const auto& [name, note] : manifest.m_photos) {
    text += "p ";
    text += FormatWordOf(note.m_format);
    text += ' ';
    number(note.m_nWidth);
    number(note.m_nHeight);
    number(note.m_stamp.m_nSize);
    number(note.m_stamp.m_nModifiedNs);
    number(note.m_identity.m_nInode);
    number(note.m_identity.m_nChangedNs);
    AppendName(text, name);
    text += '\n';
  }
  text += ManifestCheckLine(text);
  return text;
}

std::string ManifestCheckLine(const std::string& text) {
  return kCheck + HexOf(HashOf(text.data(), text.size())) + '\n';
}

bool ParseManifest(const std::string& bytes, ManifestEntries* entries, std::string* why) {
  Manifest manifest;
  const bool read = ParseManifest(bytes, &manifest, why);
  *entries = std::move(manifest.m_files);
  return read;
}

std::string SerializeManifest(const ManifestEntries& entries) {
  Manifest manifest;
  manifest.m_files = entries;
  return SerializeManifest(manifest);
}

}  // namespace fw
