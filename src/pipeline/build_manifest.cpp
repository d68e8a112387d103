/*
 * Turns the text of a build record into a map from file names to stamps and back, working only on
 * strings in memory. Parsing takes one line at a time through the number check, the name decoding
 * and the path check, and stops at the first fault with its reason in the caller's string. Entries
 * read before a fault stay in the map, so its contents count only when the result is true. Reader
 * and writer share the header text and the escaping rule, so a change to either alters both
 * directions and the records already on disk.
 */
#include "pipeline/build_manifest.h"

#include <algorithm>
#include <charconv>

namespace fw {

namespace {

constexpr const char* kHeader = "Folioweave build record 1\n";

bool IsEscaped(unsigned char c) { return c < 0x20 || c == 0x7F || c == '%'; }

// Lower-case digits give -1, so "%0a" is refused and "%0A" is the one accepted form.
int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Decimal, at most 19 digits, with a leading "-" only where allowed.
bool ParseNumber(const std::string& text, bool bSigned, std::int64_t* value) {
  // The sign is not counted, so a lone "-" has no digits and fails. Nineteen digits can still
  // exceed 64 bits; from_chars then reports an error.
  const std::size_t digits = text.size() - (bSigned && !text.empty() && text[0] == '-' ? 1 : 0);
  if (digits == 0 || digits > 19) return false;
  const char* end = text.data() + text.size();
  const auto [ptr, error] = std::from_chars(text.data(), end, *value);
  // from_chars takes a minus sign itself, so "-5" as a size is stopped only by the test of the
  // value.
  return error == std::errc() && ptr == end && (bSigned || *value >= 0);
}

bool DecodeName(const std::string& text, std::string* name) {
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

// A path below the folder: relative, no empty, "." or ".." piece, no NUL.
bool StaysBelow(const std::string& name) {
  if (name.empty() || name.find('\0') != std::string::npos) return false;
  std::size_t start = 0;
  for (;;) {
    // With no further "/", the last piece runs to the end of the name. Both "/a" and "a/" yield an
    // empty piece and are refused.
    const std::size_t end = std::min(name.find('/', start), name.size());
    const std::string piece = name.substr(start, end - start);
    if (piece.empty() || piece == "." || piece == "..") return false;
    if (end == name.size()) return true;
    start = end + 1;
  }
}

}  // namespace

bool ParseManifest(const std::string& bytes, ManifestEntries* entries, std::string* why) {
  entries->clear();
  const std::string header = kHeader;
  if (bytes.compare(0, header.size(), header) != 0) {
    *why = "it does not begin as a build record does";
    return false;
  }
  std::size_t pos = header.size();
  std::size_t line = 1;
  while (pos < bytes.size()) {
    ++line;
    const std::size_t end = bytes.find('\n', pos);
    const std::string where = "line " + std::to_string(line);
    if (end == std::string::npos) {
      *why = where + " is cut short";
      return false;
    }
    // Only the first two spaces separate fields, so "12 34 my photo.jpg" keeps the space in its
    // name. A space found beyond this line's end counts as absent.
    const std::size_t first = bytes.find(' ', pos);
    const std::size_t second = first < end ? bytes.find(' ', first + 1) : std::string::npos;
    FileStamp stamp;
    std::string name;
    if (first >= end || second >= end ||
        !ParseNumber(bytes.substr(pos, first - pos), false, &stamp.m_nSize) ||
        !ParseNumber(bytes.substr(first + 1, second - first - 1), true, &stamp.m_nModifiedNs) ||
        !DecodeName(bytes.substr(second + 1, end - second - 1), &name) || name.empty()) {
      *why = where + " is not a size, a time and a name";
      return false;
    }
    if (!StaysBelow(name)) {
      *why = where + " names a file outside the thumbnail folder";
      return false;
    }
    if (entries->size() >= kMaxManifestEntries) {
      *why = "it lists more than " + std::to_string(kMaxManifestEntries) + " files";
      return false;
    }
    if (!entries->emplace(std::move(name), stamp).second) {
      *why = where + " names a file twice";
      return false;
    }
    pos = end + 1;
  }
  return true;
}

std::string SerializeManifest(const ManifestEntries& entries) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string text = kHeader;
  for (const auto& [name, stamp] : entries) {
    text += std::to_string(stamp.m_nSize);
    text += ' ';
    text += std::to_string(stamp.m_nModifiedNs);
    text += ' ';
    for (char ch : name) {
      const unsigned char c = static_cast<unsigned char>(ch);
      // Escaping line ends keeps each entry on one line, and escaping "%" keeps decoding
      // unambiguous: "50%.jpg" becomes "50%25.jpg".
      if (IsEscaped(c)) {
        text += '%';
        text += kHex[c >> 4];
        text += kHex[c & 15];
      } else {
        text += ch;
      }
    }
    text += '\n';
  }
  return text;
}

}  // namespace fw
