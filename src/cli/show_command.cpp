#include <cstdio>
#include <iostream>
#include <sstream>

#include "cli/commands.h"
#include "cli/setting_keys.h"
#include "document/folioweave_doc.h"

namespace fw::cli {

namespace {

std::string JsonString(const std::string& text) {
  std::string out = "\"";
  for (unsigned char c : text) {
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
        if (c < 0x20) {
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
