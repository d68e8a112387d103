#include <cstdio>
#include <iostream>
#include <sstream>

#include "cli/commands.h"
#include "cli/setting_keys.h"
#include "cli/terminal_text.h"
#include "document/folioweave_doc.h"
#include "document/setting_rules.h"

namespace fw::cli {

namespace {

// Length of the well-formed UTF-8 sequence starting at text[i], or 0 when there is none.
std::size_t Utf8SequenceLength(const std::string& text, std::size_t i) {
  unsigned char c = static_cast<unsigned char>(text[i]);
  // 0x80 to 0xC1 and 0xF5 to 0xFF never start a sequence.
  std::size_t length = c >= 0xF0 && c <= 0xF4   ? 4
                       : c >= 0xE0 && c <= 0xEF ? 3
                       : c >= 0xC2 && c <= 0xDF ? 2
                                                : 0;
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
      // U+0080 to U+009F are the C1 controls, which a terminal would obey.
      if (length == 2 && c == 0xC2 && static_cast<unsigned char>(text[i + 1]) < 0xA0) {
        char buf[8];
        std::snprintf(buf, sizeof buf, "\\u%04x", static_cast<unsigned char>(text[i + 1]));
        out += buf;
        ++i;
      } else if (length) {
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

std::string JsonValue(const SettingRule& rule, const GallerySettings& s) {
  if (std::holds_alternative<std::string GallerySettings::*>(rule.m_member))
    return JsonString(TextValue(rule, s));
  return std::to_string(NumberValue(rule, s));
}

void PrintJson(const CFolioweaveDoc& doc) {
  std::ostringstream out;
  out << "{\n  \"version\": \"" << doc.m_nFileMajor << "." << doc.m_nFileMinor << "\"";
  for (const SettingRule& rule : SettingRules())
    out << ",\n  \"" << rule.m_pszName << "\": " << JsonValue(rule, doc);
  out << ",\n  \"m_bImagesMoved\": " << doc.m_bImagesMoved << ",\n  \"m_images\": [";
  for (std::size_t i = 0; i < doc.m_images.size(); ++i) {
    const ImageEntry& e = doc.m_images[i];
    out << (i ? ",\n" : "\n") << "    {\"path\": " << JsonString(e.m_strPath)
        << ", \"caption\": " << JsonString(e.m_strCaption) << ", \"group\": " << JsonString(e.m_strGroup)
        << "}";
  }
  out << (doc.m_images.empty() ? "]\n}\n" : "\n  ]\n}\n");
  // Every control character is escaped as JSON already.
  RawOutput() << out.str() << std::flush;
}

// Line breaks and tabs shown as \n and \t, so that each image stays on one line.
std::string OneLine(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == '\n')
      out += "\\n";
    else if (c == '\t')
      out += "\\t";
    else
      out += c;
  }
  return out;
}

void PrintText(const std::string& file, const CFolioweaveDoc& doc) {
  std::ostringstream out;
  out << file << ": Folioweave gallery, project file version " << doc.m_nFileMajor << "." << doc.m_nFileMinor
      << "\n";
  for (SettingPage page : {SettingPage::kThumbnails, SettingPage::kImageOptions, SettingPage::kHtmlOptions}) {
    out << "\n" << SettingPageTitle(page) << "\n";
    for (const SettingRule& rule : SettingRules()) {
      if (rule.m_page != page) continue;
      char head[64];
      std::snprintf(head, sizeof head, "  %-22s %-20s ", rule.m_pszLabel, rule.m_pszName);
      out << head << OneLine(DisplayValue(rule, doc));
      std::string problem = CheckSetting(rule, doc);
      if (!problem.empty()) out << "   <- not allowed: must be " << DescribeAllowed(rule);
      out << "\n";
    }
  }
  if (doc.m_bImagesMoved)
    out << "\n(m_bImagesMoved = 1: images were not where the project said and were found beside it)\n";
  if (!doc.m_strKeptThumbDir.empty())
    out << "(the thumbnail folder stays as stored: the one beside the project lies outside the project's "
           "folder)\n";
  out << "\nImages (" << doc.m_images.size() << ")\n";
  for (std::size_t i = 0; i < doc.m_images.size(); ++i) {
    const ImageEntry& e = doc.m_images[i];
    out << "  " << i + 1 << "  " << OneLine(e.m_strPath);
    if (!e.m_strGroup.empty()) out << "   group: " << OneLine(e.m_strGroup);
    if (!e.m_strCaption.empty()) out << "   caption: " << OneLine(e.m_strCaption);
    out << "\n";
  }
  std::cout << out.str();
}

}  // namespace

int RunShow(const std::string& file, bool bJson) {
  CFolioweaveDoc doc;
  if (!OpenProject(file, doc)) return kExitUsage;
  if (bJson)
    PrintJson(doc);
  else
    PrintText(file, doc);
  return kExitOk;
}

}  // namespace fw::cli
