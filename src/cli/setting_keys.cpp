#include "cli/setting_keys.h"

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <limits>

namespace fw::cli {

const std::vector<SettingKey>& SettingKeys() {
  using S = GallerySettings;
  static const std::vector<SettingKey> keys = {
      {"m_strThumbDir", &S::m_strThumbDir},
      {"m_strImageDir", &S::m_strImageDir},
      {"m_strThumbSuffix", &S::m_strThumbSuffix},
      {"m_nThumbHeight", &S::m_nThumbHeight},
      {"m_bUseHeight", &S::m_bUseHeight},
      {"m_nThumbWidth", &S::m_nThumbWidth},
      {"m_bUseWidth", &S::m_bUseWidth},
      {"m_nJpegQuality", &S::m_nJpegQuality},
      {"m_nThumbFormat", &S::m_nThumbFormat},
      {"m_bSeparatePages", &S::m_bSeparatePages},
      {"m_strPrevPage", &S::m_strPrevPage},
      {"m_nCaptionLocation", &S::m_nCaptionLocation},
      {"m_nImageControl", &S::m_nImageControl},
      {"m_nVertSpacing", &S::m_nVertSpacing},
      {"m_nHorzSpacing", &S::m_nHorzSpacing},
      {"m_nBorder", &S::m_nBorder},
      {"m_nVertAlign", &S::m_nVertAlign},
      {"m_nHorzAlign", &S::m_nHorzAlign},
      {"m_bFrames", &S::m_bFrames},
      {"m_bNoFrames", &S::m_bNoFrames},
      {"m_nPageWidthChoice", &S::m_nPageWidthChoice},
      {"m_nCustomWidth", &S::m_nCustomWidth},
      {"m_strBackgroundImage", &S::m_strBackgroundImage},
      {"m_crBackground", &S::m_crBackground},
      {"m_crText", &S::m_crText},
      {"m_crLink", &S::m_crLink},
      {"m_crVisited", &S::m_crVisited},
      {"m_strTitle", &S::m_strTitle},
      {"m_nTitleMode", &S::m_nTitleMode},
      {"m_strHeading", &S::m_strHeading},
      {"m_strHeadingImage", &S::m_strHeadingImage},
      {"m_nFrameHeight", &S::m_nFrameHeight},
  };
  return keys;
}

const SettingKey* FindSettingKey(const std::string& name) {
  for (const SettingKey& key : SettingKeys()) {
    if (name == key.m_pszName) return &key;
  }
  return nullptr;
}

namespace {

// Decimal, or hexadecimal after "0x" (handy for colours); the whole text must be the number.
bool ParseNumber(const std::string& text, long long min, long long max, long long* out) {
  if (text.empty()) return false;
  bool hex = text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
  const char* start = text.c_str() + (hex ? 2 : 0);
  if (std::isspace(static_cast<unsigned char>(*start)) || *start == '+' || (hex && *start == '-'))
    return false;
  char* end = nullptr;
  errno = 0;
  long long value = std::strtoll(start, &end, hex ? 16 : 10);
  if (errno != 0 || *end != '\0' || end == start || value < min || value > max) return false;
  *out = value;
  return true;
}

}  // namespace

bool AssignSetting(const SettingKey& key, const std::string& value, GallerySettings& settings,
                   std::string* err) {
  return std::visit(
      [&](auto member) {
        using T = std::remove_reference_t<decltype(settings.*member)>;
        if constexpr (std::is_same_v<T, std::string>) {
          settings.*member = value;
          return true;
        } else {
          long long number = 0;
          long long min = std::is_same_v<T, int> ? std::numeric_limits<int>::min() : 0;
          long long max = std::numeric_limits<T>::max();
          if (!ParseNumber(value, min, max, &number)) {
            *err = std::string(key.m_pszName) + ": \"" + value + "\" is not a number";
            return false;
          }
          settings.*member = static_cast<T>(number);
          return true;
        }
      },
      key.m_member);
}

}  // namespace fw::cli
