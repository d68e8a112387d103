#pragma once

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

#include "document/gallery_settings.h"

namespace fw::cli {

// A setting as `show` prints it and `set` takes it, named as the document member.
struct SettingKey {
  const char* m_pszName;
  std::variant<std::string GallerySettings::*, int GallerySettings::*, uint32_t GallerySettings::*> m_member;
};

// Every setting in declaration order (the image list and the moved flag are not settings one sets).
const std::vector<SettingKey>& SettingKeys();
const SettingKey* FindSettingKey(const std::string& name);

// Parses VALUE for the key into the settings; false with *err set when it is not a valid value.
bool AssignSetting(const SettingKey& key, const std::string& value, GallerySettings& settings,
                   std::string* err);

}  // namespace fw::cli
