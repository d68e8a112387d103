/*
 * Prints the reference list of settings from the table SettingRules() returns, without opening a
 * project. Each line joins the key, its kind, the allowed values, the default and the help text,
 * so a new rule on a listed page shows up by itself. The text is gathered in a string stream and
 * written to stdout in one go.
 */
#include <cstdio>
#include <iostream>
#include <sstream>

#include "cli/commands.h"
#include "cli/setting_keys.h"
#include "document/setting_rules.h"

namespace fw::cli {

namespace {

const char* KindName(SettingKind kind) {
  switch (kind) {
    case SettingKind::kText:
      return "text";
    case SettingKind::kDirectory:
      return "folder";
    case SettingKind::kNumber:
      return "number";
    case SettingKind::kFlag:
      return "flag";
    case SettingKind::kChoice:
      return "choice";
    case SettingKind::kColour:
      return "colour";
  }
  return "";
}

// The text begins with "; " because it follows the kind inside the parentheses, as in "(colour;
// #rrggbb; default: ...)". Plain text adds nothing.
std::string Allowed(const SettingRule& rule) {
  switch (rule.m_kind) {
    case SettingKind::kText:
      return "";
    case SettingKind::kDirectory:
      return "; stored absolute, ending in /";
    case SettingKind::kFlag:
      return "; 0/1, on/off, yes/no, true/false";
    case SettingKind::kColour:
      return "; #rrggbb";
    default:
      return "; " + DescribeAllowed(rule);
  }
}

// Folder defaults depend on the folder given to new, so they are described in words; other
// defaults are read from a freshly constructed GallerySettings.
std::string DefaultText(const SettingRule& rule) {
  if (rule.m_kind == SettingKind::kDirectory) {
    // The std::string makes this compare characters, not pointers.
    return rule.m_pszName == std::string("m_strImageDir") ? "the folder given to new"
                                                          : "the folder given to new, then thumbs/";
  }
  std::string value = DisplayValue(rule, GallerySettings{});
  if (rule.m_kind == SettingKind::kText) return value.empty() ? "empty" : "\"" + value + "\"";
  return value;
}

}  // namespace

int RunKeys(bool bNamesOnly) {
  std::ostringstream out;
  if (bNamesOnly) {
    for (const SettingRule& rule : SettingRules()) out << rule.m_pszName << "\n";
    std::cout << out.str();
    return kExitOk;
  }
  out << "Settings, as the desktop program's pages group them. Set them with\n"
         "  folioweave-cli set FILE KEY=VALUE...\n";
  // These pages set the order of the output. A rule on a page not named here would appear only in
  // the names-only list.
  for (SettingPage page : {SettingPage::kThumbnails, SettingPage::kImageOptions, SettingPage::kHtmlOptions}) {
    out << "\n" << SettingPageTitle(page) << "\n";
    for (const SettingRule& rule : SettingRules()) {
      if (rule.m_page != page) continue;
      out << "  " << rule.m_pszName << "  (" << KindName(rule.m_kind) << Allowed(rule)
          << "; default: " << DefaultText(rule) << ")\n"
          << "      " << rule.m_pszHelp << "\n";
    }
  }
  std::cout << out.str();
  return kExitOk;
}

}  // namespace fw::cli
