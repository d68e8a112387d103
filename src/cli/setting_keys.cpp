#include "cli/setting_keys.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <limits>

#include "base/ascii_case.h"
#include "base/file_system.h"
#include "base/paths.h"
#include "cli/commands.h"

namespace fw::cli {

namespace {

// Decimal, or hexadecimal after "0x" (handy for colours); the whole text must be the number.
bool ParseNumber(const std::string& text, long long min, long long max, long long* out) {
  if (text.empty()) return false;
  bool hex = text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
  const char* start = text.c_str() + (hex ? 2 : 0);
  // strtoll skips leading spaces and takes a sign by itself, so these are refused beforehand. A
  // minus is left for decimal only: -5 is read, 0x-5 is not.
  if (std::isspace(static_cast<unsigned char>(*start)) || *start == '+' || (hex && *start == '-'))
    return false;
  char* end = nullptr;
  errno = 0;
  long long value = std::strtoll(start, &end, hex ? 16 : 10);
  // Rejects overflow (errno), trailing text such as 12px, text with no digits, and values outside
  // min to max. *out is untouched on failure.
  if (errno != 0 || *end != '\0' || end == start || value < min || value > max) return false;
  *out = value;
  return true;
}

bool ParseFlag(const std::string& text, long long* out) {
  std::string t = AsciiLower(text);
  if (t == "1" || t == "on" || t == "yes" || t == "true") {
    *out = 1;
    return true;
  }
  if (t == "0" || t == "off" || t == "no" || t == "false") {
    *out = 0;
    return true;
  }
  return false;
}

// "#rrggbb" as HTML writes it, which is also how the document holds it (0xRRGGBB).
bool ParseColour(const std::string& text, long long* out) {
  if (text.size() != 7 || text[0] != '#') return false;
  // Six hex digits are checked first because strtoll alone would take a sign or stop early without
  // complaint. #ff8000 gives 0xFF8000.
  if (!std::all_of(text.begin() + 1, text.end(), [](unsigned char c) { return std::isxdigit(c); }))
    return false;
  *out = std::strtoll(text.c_str() + 1, nullptr, 16);
  return true;
}

std::string KindWords(const SettingRule& rule) {
  switch (rule.m_kind) {
    case SettingKind::kFlag:
      return "0/1, on/off, yes/no or true/false";
    case SettingKind::kColour:
      return "a colour such as #ff8000";
    case SettingKind::kChoice:
      return DescribeAllowed(rule) + " (the name or the number)";
    default:
      return "a number";
  }
}

// Counts the insertions, deletions and substitutions that turn a into b, keeping one row of the
// usual table. Before row[j] is overwritten it holds the value from the row above, and diagonal
// holds the one above and to the left. Swapped letters cost two: widht to width is 2.
int EditDistance(const std::string& a, const std::string& b) {
  std::vector<int> row(b.size() + 1);
  for (std::size_t j = 0; j <= b.size(); ++j) row[j] = static_cast<int>(j);
  for (std::size_t i = 1; i <= a.size(); ++i) {
    int diagonal = row[0];
    row[0] = static_cast<int>(i);
    for (std::size_t j = 1; j <= b.size(); ++j) {
      int above = row[j];
      row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
      diagonal = above;
    }
  }
  return row[b.size()];
}

// A key without "m_" and its type letters, in lower case: m_nThumbWidth -> thumbwidth.
std::string Stem(const std::string& key) {
  std::size_t i = key.rfind("m_", 0) == 0 ? 2 : 0;
  while (i < key.size() && std::islower(static_cast<unsigned char>(key[i]))) ++i;
  return AsciiLower(key.substr(i));
}

}  // namespace

bool AssignSetting(const SettingRule& rule, const std::string& value, GallerySettings& settings,
                   std::string* err) {
  if (auto* text = std::get_if<std::string GallerySettings::*>(&rule.m_member)) {
    if (rule.m_kind == SettingKind::kDirectory) {
      if (value.empty()) {
        *err = std::string(rule.m_pszName) + " must name a folder";
        return false;
      }
      // The folder browsers hand back absolute folders ending in a separator; a typed one means the same.
      settings.** text = WithTrailingSeparator(TypedAbsolutePath(value));
    } else {
      settings.** text = value;
    }
    return true;
  }
  long long number = 0;
  bool ok = false;
  if (rule.m_kind == SettingKind::kFlag) ok = ParseFlag(value, &number);
  if (rule.m_kind == SettingKind::kColour) ok = ParseColour(value, &number);
  if (rule.m_kind == SettingKind::kChoice) {
    for (std::size_t i = 0; i < rule.m_choices.size() && !ok; ++i) {
      if (AsciiLower(value) == rule.m_choices[i]) {
        number = static_cast<long long>(i);
        ok = true;
      }
    }
  }
  bool isUnsigned = std::holds_alternative<uint32_t GallerySettings::*>(rule.m_member);
  if (!ok) {
    ok = ParseNumber(value, isUnsigned ? 0 : std::numeric_limits<int>::min(),
                     isUnsigned ? std::numeric_limits<uint32_t>::max() : std::numeric_limits<int>::max(),
                     &number);
  }
  if (!ok) {
    *err = std::string(rule.m_pszName) + ": \"" + value + "\" is not " + KindWords(rule);
    return false;
  }
  if (isUnsigned)
    settings.*std::get<uint32_t GallerySettings::*>(rule.m_member) = static_cast<uint32_t>(number);
  else
    settings.*std::get<int GallerySettings::*>(rule.m_member) = static_cast<int>(number);
  return true;
}

std::string DisplayValue(const SettingRule& rule, const GallerySettings& settings) {
  long long value = NumberValue(rule, settings);
  switch (rule.m_kind) {
    case SettingKind::kText:
    case SettingKind::kDirectory:
      return TextValue(rule, settings);
    case SettingKind::kFlag:
      return std::to_string(value) + (value == 1 ? " (on)" : value == 0 ? " (off)" : "");
    case SettingKind::kChoice:
      // The stored number may lie outside the table, since AssignSetting takes any int; it is then
      // shown without a name.
      if (value >= 0 && value < static_cast<long long>(rule.m_choices.size()))
        return std::to_string(value) + " (" + rule.m_choices[value] + ")";
      return std::to_string(value);
    case SettingKind::kColour: {
      if (value > 0xFFFFFF) return std::to_string(value);
      // Room for the hash, six digits and the terminating null; the check above keeps larger
      // values out. 255 is shown as #0000ff.
      char buf[8];
      std::snprintf(buf, sizeof buf, "#%06llx", value);
      return buf;
    }
    case SettingKind::kNumber:
      break;
  }
  return std::to_string(value);
}

std::vector<std::string> SuggestKeys(const std::string& name) {
  std::string stem = Stem(name);
  std::string lower = AsciiLower(name.rfind("m_", 0) == 0 ? name.substr(2) : name);
  std::vector<std::pair<int, std::string>> close;
  for (const SettingRule& rule : SettingRules()) {
    std::string candidate = Stem(rule.m_pszName);
    int distance = std::min(EditDistance(stem, candidate), EditDistance(lower, candidate));
    int allowed = std::max<int>(1, static_cast<int>(candidate.size()) / 4);
    if (distance <= allowed) {
      close.push_back({distance, rule.m_pszName});
    } else if (lower.size() >= 4 && candidate.find(lower) != std::string::npos) {
      close.push_back({allowed + 1, rule.m_pszName});  // a part of the name, after the near misses
    }
  }
  std::stable_sort(close.begin(), close.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<std::string> keys;
  for (const auto& entry : close) keys.push_back(entry.second);
  return keys;
}

std::string UnknownKeyMessage(const std::string& name) {
  std::string message = "unknown key \"" + name + "\"";
  std::vector<std::string> keys = SuggestKeys(name);
  // At most four keys are named, the closest ones. Three would read "; did you mean A, B or C?".
  if (keys.size() > 4) keys.resize(4);
  for (std::size_t i = 0; i < keys.size(); ++i)
    message += (i == 0 ? "; did you mean " : i + 1 == keys.size() ? " or " : ", ") + keys[i];
  message += keys.empty() ? " (folioweave-cli keys lists every key)" : "?";
  return message;
}

}  // namespace fw::cli
