#include "document/project_file.h"

#include <charconv>
#include <limits>
#include <set>
#include <type_traits>
#include <vector>

#include "base/paths.h"
#include "document/setting_rules.h"

namespace fw {

namespace {

void StoreColour(ArchiveWriter& ar, uint32_t colour) { ar.WriteInt(static_cast<int32_t>(colour)); }

// Reads into the fields it is given and remembers the first failure.
class FieldReader {
 public:
  explicit FieldReader(ArchiveReader& ar) : m_ar(ar) {}
  FieldReader& Int(int& value) {
    int32_t v = 0;
    if (m_bOk && (m_bOk = m_ar.ReadInt(&v))) value = v;
    return *this;
  }
  FieldReader& Colour(uint32_t& value) {
    int v = 0;
    Int(v);
    if (m_bOk) value = static_cast<uint32_t>(v);
    return *this;
  }
  FieldReader& String(std::string& value) {
    if (m_bOk) m_bOk = m_ar.ReadString(&value);
    return *this;
  }
  bool Ok() const { return m_bOk; }

 private:
  ArchiveReader& m_ar;
  bool m_bOk = true;
};

// A flag or a choice is set by a check box, a radio button or a small number typed to the command
// line. Beyond this it is no setting but other bytes read as one (a misplaced field, a damaged file).
constexpr int kMaxChoice = 32767;

bool IsPossibleChoice(int value) { return value >= -kMaxChoice - 1 && value <= kMaxChoice; }

// What the loaded list may take: tiny crafted records would otherwise cost some fifty bytes of memory
// per byte of file. A real project (names of a few letters) stays far below.
constexpr std::size_t kMemoryPerByte = 8;
constexpr std::size_t kMemorySlack = std::size_t{16} << 20;

// The heap bytes a string takes beyond the object itself (short ones live inside it).
std::size_t HeapBytes(const std::string& text) { return text.capacity() > 15 ? text.capacity() + 1 : 0; }

// A block setting's value as the block stores it.
std::string BlockValue(const SettingRule& rule, const GallerySettings& s) {
  if (std::holds_alternative<std::string GallerySettings::*>(rule.m_member)) return TextValue(rule, s);
  return std::to_string(NumberValue(rule, s));
}

bool IsBlockName(const std::string& name) {
  if (name.empty() || name.size() > 64) return false;
  for (char c : name) {
    bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
    if (!ok) return false;
  }
  return true;
}

// Stores the block's text for a known setting; false when it is not a number the member can hold.
bool AssignBlockValue(const SettingRule& rule, const std::string& value, GallerySettings& s) {
  return std::visit(
      [&](auto member) {
        using T = std::remove_cvref_t<decltype(s.*member)>;
        if constexpr (std::is_same_v<T, std::string>) {
          s.*member = value;
          return true;
        } else {
          long long number = 0;
          const char* end = value.data() + value.size();
          auto [ptr, ec] = std::from_chars(value.data(), end, number);
          if (ec != std::errc() || ptr != end || value.empty()) return false;
          if (number < std::numeric_limits<T>::min() || number > std::numeric_limits<T>::max()) return false;
          if ((rule.m_kind == SettingKind::kFlag || rule.m_kind == SettingKind::kChoice) &&
              !IsPossibleChoice(static_cast<int>(number))) {
            return false;
          }
          s.*member = static_cast<T>(number);
          return true;
        }
      },
      rule.m_member);
}

}  // namespace

int StoredMinor(const GallerySettings& s) {
  if (!s.m_otherSettings.empty()) return kProjectMinor;
  static const GallerySettings defaults;
  for (const SettingRule& rule : SettingRules()) {
    if (rule.m_bByName && BlockValue(rule, s) != BlockValue(rule, defaults)) return kProjectMinor;
  }
  return kClassicMinor;
}

void StoreProject(const GallerySettings& s, const std::string& projectDir, ArchiveWriter& ar) {
  const int minor = StoredMinor(s);
  ar.WriteInt(kProjectMajor);
  ar.WriteInt(minor);
  ar.WriteString(s.m_strThumbDir);
  ar.WriteString(s.m_strImageDir);
  ar.WriteString(MakeRelativePath(s.m_strThumbDir, projectDir));
  ar.WriteString(MakeRelativePath(s.m_strImageDir, projectDir));
  ar.WriteInt(s.m_nThumbFormat);
  ar.WriteString(s.m_strThumbSuffix);
  ar.WriteInt(s.m_nThumbHeight);
  ar.WriteInt(s.m_bUseHeight);
  ar.WriteInt(s.m_nThumbWidth);
  ar.WriteInt(s.m_bUseWidth);
  ar.WriteInt(s.m_nJpegQuality);
  ar.WriteInt(static_cast<int32_t>(s.m_images.size()));
  for (const ImageEntry& entry : s.m_images) {
    ar.WriteString(entry.m_strPath);
    ar.WriteString(entry.m_strCaption);
  }
  ar.WriteInt(s.m_nCaptionLocation);
  ar.WriteInt(s.m_nImageControl);
  ar.WriteInt(s.m_nVertSpacing);
  ar.WriteInt(s.m_nHorzSpacing);
  ar.WriteInt(s.m_nBorder);
  ar.WriteInt(s.m_nVertAlign);
  ar.WriteInt(s.m_nHorzAlign);
  ar.WriteInt(s.m_bFrames);
  ar.WriteInt(s.m_bNoFrames);
  ar.WriteInt(s.m_nPageWidthChoice);
  ar.WriteInt(s.m_nCustomWidth);
  ar.WriteString(s.m_strBackgroundImage);
  StoreColour(ar, s.m_crBackground);
  StoreColour(ar, s.m_crText);
  StoreColour(ar, s.m_crLink);
  StoreColour(ar, s.m_crVisited);
  ar.WriteString(s.m_strTitle);
  ar.WriteInt(s.m_nTitleMode);
  ar.WriteString(s.m_strHeading);
  ar.WriteString(s.m_strHeadingImage);
  ar.WriteInt(s.m_bSeparatePages);
  ar.WriteString(s.m_strPrevPage);
  ar.WriteInt(s.m_nFrameHeight);
  for (const ImageEntry& entry : s.m_images) ar.WriteString(entry.m_strGroup);
  if (minor < 5) return;
  std::vector<std::pair<std::string, std::string>> block;
  for (const SettingRule& rule : SettingRules()) {
    if (rule.m_bByName) block.emplace_back(rule.m_pszName, BlockValue(rule, s));
  }
  block.insert(block.end(), s.m_otherSettings.begin(), s.m_otherSettings.end());
  ar.WriteInt(static_cast<int32_t>(block.size()));
  for (const auto& [name, value] : block) {
    ar.WriteString(name);
    ar.WriteString(value);
  }
}

bool ParseProject(ArchiveReader& ar, ProjectFileData* data, std::string* why) {
  auto fail = [&](const std::string& reason) {
    *why = reason;
    return false;
  };
  FieldReader in(ar);
  GallerySettings& s = data->m_settings;
  in.Int(data->m_nMajor).Int(data->m_nMinor);
  if (!in.Ok()) return fail(ar.Error());
  // No version 0 was ever written, nor will a version number run into the millions: such a start
  // means this is some other kind of file, whose bytes say nothing about a version.
  if (data->m_nMajor < 1 || data->m_nMinor < 0 || data->m_nMajor > kMaxPlausibleVersion ||
      data->m_nMinor > kMaxPlausibleVersion) {
    return fail(kNotProjectReason);
  }

  int count = 0;
  in.String(s.m_strThumbDir)
      .String(s.m_strImageDir)
      .String(data->m_strRelThumbDir)
      .String(data->m_strRelImageDir);
  in.Int(s.m_nThumbFormat).String(s.m_strThumbSuffix).Int(s.m_nThumbHeight).Int(s.m_bUseHeight);
  in.Int(s.m_nThumbWidth).Int(s.m_bUseWidth).Int(s.m_nJpegQuality).Int(count);
  if (!in.Ok()) return fail(ar.Error());
  s.m_images.clear();
  if (count < 0) return fail("the image count is negative");
  // Each record takes at least two bytes, so a count beyond that cannot be real.
  if (static_cast<std::size_t>(count) > ar.Remaining() / 2)
    return fail("the image count is larger than the file can hold");
  const std::size_t budget = kMemoryPerByte * ar.Size() + kMemorySlack;
  std::size_t used = static_cast<std::size_t>(count) * sizeof(ImageEntry);
  if (used > budget) return fail("the image list is larger than such a file can hold");
  s.m_images.reserve(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) {
    ImageEntry entry;
    if (!in.String(entry.m_strPath).String(entry.m_strCaption).Ok()) return fail(ar.Error());
    used += HeapBytes(entry.m_strPath) + HeapBytes(entry.m_strCaption);
    if (used > budget) return fail("the image list is larger than such a file can hold");
    s.m_images.push_back(std::move(entry));
  }
  in.Int(s.m_nCaptionLocation).Int(s.m_nImageControl).Int(s.m_nVertSpacing).Int(s.m_nHorzSpacing);
  in.Int(s.m_nBorder).Int(s.m_nVertAlign).Int(s.m_nHorzAlign).Int(s.m_bFrames).Int(s.m_bNoFrames);
  in.Int(s.m_nPageWidthChoice).Int(s.m_nCustomWidth).String(s.m_strBackgroundImage);
  in.Colour(s.m_crBackground).Colour(s.m_crText).Colour(s.m_crLink).Colour(s.m_crVisited);
  in.String(s.m_strTitle).Int(s.m_nTitleMode).String(s.m_strHeading).String(s.m_strHeadingImage);

  s.m_bSeparatePages = 0;
  s.m_strPrevPage.clear();
  s.m_nFrameHeight = 64;
  if (data->Has(1)) in.Int(s.m_bSeparatePages);
  if (data->Has(2)) in.String(s.m_strPrevPage);
  if (data->Has(3)) in.Int(s.m_nFrameHeight);
  data->m_bHasGroups = data->Has(4);
  if (data->m_bHasGroups) {
    for (ImageEntry& entry : s.m_images) {
      if (!in.String(entry.m_strGroup).Ok()) break;
      used += HeapBytes(entry.m_strGroup);
      if (used > budget) return fail("the image list is larger than such a file can hold");
    }
  }
  if (!in.Ok()) return fail(ar.Error());

  s.m_otherSettings.clear();
  if (data->Has(5)) {
    int settings = 0;
    if (!in.Int(settings).Ok()) return fail(ar.Error());
    // Each pair takes at least two bytes.
    if (settings < 0 || settings > kMaxBlockSettings ||
        static_cast<std::size_t>(settings) > ar.Remaining() / 2) {
      return fail("the settings block's count is " + std::to_string(settings) + ", which none can be");
    }
    std::set<std::string> seen;
    for (int i = 0; i < settings; ++i) {
      std::string name;
      std::string value;
      if (!in.String(name).String(value).Ok()) return fail(ar.Error());
      if (!IsBlockName(name)) return fail("the settings block holds a name no setting has");
      if (seen.count(name)) return fail("the settings block names " + name + " twice");
      used += HeapBytes(name) + HeapBytes(value) + sizeof(std::string) * 3;
      if (used > budget) return fail("the settings block is larger than such a file can hold");
      const SettingRule* rule = FindSettingRule(name);
      if (rule && rule->m_bByName) {
        if (!AssignBlockValue(*rule, value, s))
          return fail("the setting " + name + " holds a value it cannot have");
      } else {
        // A fixed field's name here is as foreign as a name from a newer program: kept, not used.
        s.m_otherSettings.emplace_back(name, std::move(value));
      }
      seen.insert(std::move(name));
    }
  }
  if (data->IsNewer()) data->m_nUnreadBytes = ar.Remaining();

  const int choices[] = {s.m_nThumbFormat,  s.m_bUseHeight,       s.m_bUseWidth,  s.m_nCaptionLocation,
                         s.m_nImageControl, s.m_nVertAlign,       s.m_nHorzAlign, s.m_bFrames,
                         s.m_bNoFrames,     s.m_nPageWidthChoice, s.m_nTitleMode, s.m_bSeparatePages};
  for (int choice : choices) {
    if (!IsPossibleChoice(choice))
      return fail("a setting holds " + std::to_string(choice) + ", which none can");
  }
  // A NUL would end the name where the system reads it, so the file written would be another one.
  std::vector<const std::string*> names = {
      &s.m_strThumbDir,    &s.m_strImageDir,        &data->m_strRelThumbDir, &data->m_strRelImageDir,
      &s.m_strThumbSuffix, &s.m_strBackgroundImage, &s.m_strHeadingImage};
  for (const ImageEntry& entry : s.m_images) names.push_back(&entry.m_strPath);
  for (const std::string* name : names) {
    if (name->find('\0') != std::string::npos) return fail("a file name holds a NUL byte");
  }
  return true;
}

}  // namespace fw
