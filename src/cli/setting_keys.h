#pragma once

#include <string>
#include <vector>

#include "document/gallery_settings.h"
#include "document/setting_rules.h"

namespace fw::cli {

// Parses VALUE as a person types it for the setting and stores it: numbers in decimal or 0x hex,
// flags as 0/1, on/off, yes/no, true/false, choices by name or number, colours as #rrggbb (or a
// number 0xRRGGBB), folders made absolute and ending in "/". False with *err set when VALUE is not
// of the setting's kind; whether it is in range is CheckSetting's business.
bool AssignSetting(const SettingRule& rule, const std::string& value, GallerySettings& settings,
                   std::string* err);

// The value as `show` prints it: choices and flags with their names, colours as #rrggbb.
std::string DisplayValue(const SettingRule& rule, const GallerySettings& settings);

// Keys that look like a misspelt NAME (letter case, the member prefix, a letter or two off, or a
// part of the name), best first; empty when none is close.
std::vector<std::string> SuggestKeys(const std::string& name);

// "unknown key "NAME"", with "; did you mean ...?" when something is close.
std::string UnknownKeyMessage(const std::string& name);

}  // namespace fw::cli
