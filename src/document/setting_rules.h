#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "document/gallery_settings.h"

namespace fw {

// What values each setting may hold, for every front end: the command line checks what it stores,
// the desktop pages may bound their fields with it, and a build reports a project that holds a value
// outside them (a file written by hand or by an older program).

enum class SettingKind {
  kText,       // any text
  kDirectory,  // a folder, ending in a separator
  kNumber,     // a whole number in [m_nMin, m_nMax]
  kFlag,       // 0 or 1
  kChoice,     // 0 to size of m_choices - 1, each value with a name
  kColour,     // 0xRRGGBB
};

// The desktop program's three pages, which group the settings.
enum class SettingPage { kThumbnails, kImageOptions, kHtmlOptions };

struct SettingRule {
  using Member =
      std::variant<std::string GallerySettings::*, int GallerySettings::*, uint32_t GallerySettings::*>;
  SettingRule(const char* pszName, Member member, SettingKind kind, SettingPage page, const char* pszLabel,
              const char* pszHelp, long long nMin = 0, long long nMax = 0,
              std::vector<const char*> choices = {})
      : m_pszName(pszName),
        m_member(member),
        m_kind(kind),
        m_page(page),
        m_pszLabel(pszLabel),
        m_pszHelp(pszHelp),
        m_nMin(nMin),
        m_nMax(nMax),
        m_choices(std::move(choices)) {}

  const char* m_pszName;  // the document member's name, which is also the key the command line takes
  Member m_member;
  SettingKind m_kind;
  SettingPage m_page;
  const char* m_pszLabel;  // what the setting is, in a few words ("thumbnail width")
  const char* m_pszHelp;   // one sentence saying what it does
  long long m_nMin;
  long long m_nMax;
  std::vector<const char*> m_choices;  // names of the values of a kChoice setting, by value
  // Stored by name in the project file's settings block (1.5) rather than as a fixed field.
  bool m_bByName = false;
};

// The rule, marked as stored by name in the settings block. A new setting needs only its member
// (with its default) in GallerySettings and a row wrapped in this in SettingRules(): the project
// file, keys, set, show and the manual's key list all follow from the row.
inline SettingRule StoredByName(SettingRule rule) {
  rule.m_bByName = true;
  return rule;
}

// Every setting, in declaration order (the image list and the moved flag are not settings one sets).
const std::vector<SettingRule>& SettingRules();
const SettingRule* FindSettingRule(const std::string& name);

// Page title as the desktop program shows it: "Thumbnails", "Image Options", "HTML Options".
const char* SettingPageTitle(SettingPage page);

// The rule's range as words: "1 to 10000", "0 or 1", "0 below, 1 beside, 2 picture", ...
std::string DescribeAllowed(const SettingRule& rule);

// The value as a number (for a text setting: 0).
long long NumberValue(const SettingRule& rule, const GallerySettings& settings);
std::string TextValue(const SettingRule& rule, const GallerySettings& settings);

// Empty when the setting's value is allowed, else a sentence saying what is wrong with it.
std::string CheckSetting(const SettingRule& rule, const GallerySettings& settings);
// Empty when at least one page style (frames, no frames) is on.
std::string CheckPageStyle(const GallerySettings& settings);
// One sentence per setting whose value is not allowed, and the page style's.
std::vector<std::string> CheckSettings(const GallerySettings& settings);

}  // namespace fw
