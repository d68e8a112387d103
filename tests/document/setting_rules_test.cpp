#include "document/setting_rules.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace fw {
namespace {

// An empty thumbnail folder is a problem of its own, so the folders are filled in before a test
// changes anything else.
GallerySettings NewGallery() {
  GallerySettings s;
  s.m_strImageDir = "/photos/";
  s.m_strThumbDir = "/photos/thumbs/";
  return s;
}

TEST(SettingRules, EveryDefaultIsAllowedAndEveryKeyIsListedOnce) {
  EXPECT_TRUE(CheckSettings(NewGallery()).empty());
  std::set<std::string> names;
  for (const SettingRule& rule : SettingRules()) {
    EXPECT_TRUE(names.insert(rule.m_pszName).second) << rule.m_pszName;
    // Compares addresses, so the lookup has to return the table's own entry and not an equal copy.
    EXPECT_EQ(FindSettingRule(rule.m_pszName), &rule);
    if (rule.m_kind == SettingKind::kChoice) {
      // Choices are numbered from 0, so the three caption locations 0, 1 and 2 go with a maximum
      // of 2.
      EXPECT_EQ(static_cast<long long>(rule.m_choices.size()), rule.m_nMax + 1) << rule.m_pszName;
    }
  }
  EXPECT_EQ(names.size(), 38u);
}

TEST(SettingRules, ValuesAtAndPastTheEdges) {
  struct Row {
    void (*set)(GallerySettings&);
    const char* problem;  // "" when allowed
  };
  const Row rows[] = {
      {[](GallerySettings& s) { s.m_nThumbWidth = 1; }, ""},
      {[](GallerySettings& s) { s.m_nThumbWidth = 0; },
       "m_nThumbWidth (thumbnail width) is 0; it must be 1 to 10000."},
      {[](GallerySettings& s) { s.m_nThumbHeight = -5; },
       "m_nThumbHeight (thumbnail height) is -5; it must be 1 to 10000."},
      {[](GallerySettings& s) { s.m_nJpegQuality = 100; }, ""},
      {[](GallerySettings& s) { s.m_nJpegQuality = 101; },
       "m_nJpegQuality (JPEG quality) is 101; it must be 0 to 100."},
      {[](GallerySettings& s) { s.m_bUseWidth = 2; }, "m_bUseWidth (fit to width) is 2; it must be 0 or 1."},
      {[](GallerySettings& s) { s.m_nCaptionLocation = 1781424389; },
       "m_nCaptionLocation (caption location) is 1781424389; it must be 0 below, 1 beside, 2 picture."},
      {[](GallerySettings& s) { s.m_crText = 0xFFFFFF; }, ""},
      {[](GallerySettings& s) { s.m_crText = 0x1000000; },
       "m_crText (text colour) is 16777216; it must be a colour, #000000 to #ffffff."},
      {[](GallerySettings& s) { s.m_strThumbDir.clear(); },
       "m_strThumbDir (thumbnail folder) is empty; it must name a folder."},
      {[](GallerySettings& s) { s.m_bNoFrames = 0; },
       "Neither frames (m_bFrames) nor no frames (m_bNoFrames) is on; one of them must be 1."},
      {[](GallerySettings& s) { s.m_bNoFrames = 0, s.m_bFrames = 1; }, ""},
  };
  for (const Row& row : rows) {
    GallerySettings s = NewGallery();
    row.set(s);
    std::vector<std::string> problems = CheckSettings(s);
    // problems.front() is evaluated only when the expectation fails, and then the list has an
    // entry.
    if (*row.problem == '\0') {
      EXPECT_TRUE(problems.empty()) << problems.front();
    } else {
      // ASSERT leaves the test before problems[0] could read an empty list; a second message for
      // the same change fails here too.
      ASSERT_EQ(problems.size(), 1u) << row.problem;
      EXPECT_EQ(problems[0], row.problem);
    }
  }
}

}  // namespace
}  // namespace fw
