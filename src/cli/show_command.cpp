#include <cstdio>
#include <iostream>
#include <sstream>

#include "cli/commands.h"
#include "cli/setting_keys.h"
#include "document/folioweave_doc.h"

namespace fw::cli {

namespace {

// Length of the well-formed UTF-8 sequence starting at text[i], or 0 when there is none.
std::size_t Utf8SequenceLength(const std::string& text, std::size_t i) {
  unsigned char c = static_cast<unsigned char>(text[i]);
  std::size_t length = c >= 0xF0 && c <= 0xF4 ? 4 : c >= 0xE0 ? 3 : c >= 0xC2 && c <= 0xDF ? 2 : 0;
  if (length == 0 || i + length > text.size()) return 0;
  unsigned char second = static_cast<unsigned char>(text[i + 1]);
  // Overlong forms, surrogates and code points past U+10FFFF are not UTF-8.
  if ((c == 0xE0 && second < 0xA0) || (c == 0xED && second > 0x9F) || (c == 0xF0 && second < 0x90) ||
      (c == 0xF4 && second > 0x8F))
    return 0;
  for (std::size_t k = 1; k < length; ++k) {
    if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) return 0;
  }
  return length;
}

// UTF-8 text is printed as it is; a byte that is not part of UTF-8 (a project written in an 8-bit
// code page) is read as Latin-1, so that the output stays valid JSON.
std::string JsonString(const std::string& text) {
  std::string out = "\"";
  for (std::size_t i = 0; i < text.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    if (c >= 0x80) {
      std::size_t length = Utf8SequenceLength(text, i);
      if (length) {
        out.append(text, i, length);
        i += length - 1;
      } else {
        char buf[8];
        std::snprintf(buf, sizeof buf, "\\u%04x", c);
        out += buf;
      }
      continue;
    }
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      default:
        if (c < 0x20 || c == 0x7F) {
          char buf[8];
          std::snprintf(buf, sizeof buf, "\\u%04x", c);
          out += buf;
        } else {
          out += static_cast<char>(c);
        }
    }
  }
  return out + "\"";
}

std::string ValueText(const SettingKey& key, const GallerySettings& s, bool json) {
  return std::visit(
      [&](auto member) -> std::string {
        const auto& value = s.*member;
        if constexpr (std::is_same_v<std::remove_cvref_t<decltype(value)>, std::string>) {
          return json ? JsonString(value) : value;
        } else {
          return std::to_string(value);
        }
      },
      key.m_member);
}

void PrintJson(const CFolioweaveDoc& doc) {
  std::ostringstream out;
  out << "{\n  \"version\": \"" << doc.m_nFileMajor << "." << doc.m_nFileMinor << "\"";
  for (const SettingKey& key : SettingKeys())
    out << ",\n  \"" << key.m_pszName << "\": " << ValueText(key, doc, true);
  out << ",\n  \"m_bImagesMoved\": " << doc.m_bImagesMoved << ",\n  \"m_images\": [";
  for (std::size_t i = 0; i < doc.m_images.size(); ++i) {
    const ImageEntry& e = doc.m_images[i];
    out << (i ? ",\n" : "\n") << "    {\"path\": " << JsonString(e.m_strPath)
        << ", \"caption\": " << JsonString(e.m_strCaption) << ", \"group\": " << JsonString(e.m_strGroup)
        << "}";
  }
  out << (doc.m_images.empty() ? "]\n}\n" : "\n  ]\n}\n");
  std::cout << out.str();
}

void PrintText(const CFolioweaveDoc& doc) {
  std::cout << "version=" << doc.m_nFileMajor << "." << doc.m_nFileMinor << "\n";
  for (const SettingKey& key : SettingKeys())
    std::cout << key.m_pszName << "=" << ValueText(key, doc, false) << "\n";
  std::cout << "m_bImagesMoved=" << doc.m_bImagesMoved << "\n";
  for (const ImageEntry& e : doc.m_images) {
    std::cout << "image=" << e.m_strPath;
    if (!e.m_strCaption.empty()) std::cout << "\tcaption=" << e.m_strCaption;
    if (!e.m_strGroup.empty()) std::cout << "\tgroup=" << e.m_strGroup;
    std::cout << "\n";
  }
}

}  // namespace

int RunShow(const Args& args) {
  std::string file;
  bool json = false;
  for (const std::string& a : args) {
    if (a == "--json") {
      json = true;
    } else if (!a.empty() && a[0] == '-') {
      return UsageError("show: unknown option " + a);
    } else if (file.empty()) {
      file = a;
    } else {
      return UsageError("show: only one project file may be given");
    }
  }
  if (file.empty()) return UsageError("show: a project file is needed");
  CFolioweaveDoc doc;
  if (!OpenProject(file, doc)) return kExitUsage;
  if (json)
    PrintJson(doc);
  else
    PrintText(doc);
  return kExitOk;
}

}  // namespace fw::cli
