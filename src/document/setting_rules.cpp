#include "document/setting_rules.h"

#include <type_traits>

#include "base/paths.h"

namespace fw {

namespace {

// Sizes in pixels: large enough for any screen, small enough that no thumbnail or page exhausts memory.
constexpr long long kMaxPixels = 10000;

}  // namespace

// The table is built on the first call and then lives, unchanged, until the program ends.
// References to it and pointers to its rows can therefore be kept, which FindSettingRule relies on
// when it returns the address of a row.
const std::vector<SettingRule>& SettingRules() {
  using S = GallerySettings;
  using K = SettingKind;
  using P = SettingPage;
  // Names of rows marked as stored by name go into project files. Renaming one makes ParseProject
  // treat the value in existing files as an unknown setting, which is kept but no longer applied.
  // The rows above those are stored by position in StoreProject, so their order here does not
  // affect the file. For a choice, the position in the list of words is the stored number: add new
  // words at the end and raise the upper limit with them, because CheckSetting looks at the limit
  // and not at the list.
  static const std::vector<SettingRule> rules = {
      {"m_strThumbDir", &S::m_strThumbDir, K::kDirectory, P::kImageOptions, "thumbnail folder",
       "Folder the thumbnails and all the gallery's pages are written to; it is made when missing."},
      {"m_strImageDir", &S::m_strImageDir, K::kDirectory, P::kThumbnails, "image folder",
       "Folder of the photographs; images inside it are listed by their path below it."},
      {"m_strThumbSuffix", &S::m_strThumbSuffix, K::kText, P::kImageOptions, "thumbnail name suffix",
       "Added to a photo's name to name its thumbnail (beach.jpg gets beach_th.jpg)."},
      {"m_nThumbHeight", &S::m_nThumbHeight, K::kNumber, P::kImageOptions, "thumbnail height",
       "Height of the thumbnails in pixels, when m_bUseHeight or m_bFitInBox is on.", 1, kMaxPixels},
      {"m_bUseHeight", &S::m_bUseHeight, K::kFlag, P::kImageOptions, "fit to height",
       "Make every thumbnail m_nThumbHeight pixels high (with both sizes on, thumbnails are stretched to "
       "both, m_bFitInBox keeps their shape; with neither, they keep the photo's size).",
       0, 1},
      {"m_nThumbWidth", &S::m_nThumbWidth, K::kNumber, P::kImageOptions, "thumbnail width",
       "Width of the thumbnails in pixels, when m_bUseWidth or m_bFitInBox is on.", 1, kMaxPixels},
      {"m_bUseWidth", &S::m_bUseWidth, K::kFlag, P::kImageOptions, "fit to width",
       "Make every thumbnail m_nThumbWidth pixels wide, its height following the photo's shape.", 0, 1},
      {"m_nJpegQuality", &S::m_nJpegQuality, K::kNumber, P::kImageOptions, "JPEG quality",
       "Quality of JPEG thumbnails: higher looks better and makes larger files.", 0, 100},
      {"m_nThumbFormat",
       &S::m_nThumbFormat,
       K::kChoice,
       P::kImageOptions,
       "thumbnail format",
       "File format of the thumbnails.",
       0,
       1,
       {"bmp", "jpeg"}},
      {"m_bSeparatePages", &S::m_bSeparatePages, K::kFlag, P::kThumbnails, "separate pages",
       "Give every group of images its own set of pages, instead of one set for all.", 0, 1},
      {"m_strPrevPage", &S::m_strPrevPage, K::kText, P::kHtmlOptions, "previous page",
       "Page or web address the gallery's Back links lead to; empty for no Back link.", 0, 0},
      {"m_nCaptionLocation",
       &S::m_nCaptionLocation,
       K::kChoice,
       P::kThumbnails,
       "caption location",
       "Where captions appear: below or beside the thumbnail, or with the picture on its own page.",
       0,
       2,
       {"below", "beside", "picture"}},
      {"m_nImageControl",
       &S::m_nImageControl,
       K::kChoice,
       P::kHtmlOptions,
       "image control",
       "How a clicked thumbnail opens its picture: a plain link, a second browser window, or a "
       "JavaScript pop-up window (not with frames).",
       0,
       2,
       {"link", "window", "popup"}},
      {"m_nVertSpacing", &S::m_nVertSpacing, K::kNumber, P::kImageOptions, "vertical spacing",
       "Space between rows of thumbnails, in pixels.", 0, kMaxPixels},
      {"m_nHorzSpacing", &S::m_nHorzSpacing, K::kNumber, P::kImageOptions, "horizontal spacing",
       "Space between columns of thumbnails, in pixels.", 0, kMaxPixels},
      {"m_nBorder", &S::m_nBorder, K::kNumber, P::kImageOptions, "border",
       "Width of the lines around the thumbnail table, in pixels; 0 for none.", 0, kMaxPixels},
      {"m_nVertAlign",
       &S::m_nVertAlign,
       K::kChoice,
       P::kImageOptions,
       "vertical alignment",
       "Where a thumbnail sits in its cell, top to bottom.",
       0,
       2,
       {"top", "bottom", "middle"}},
      {"m_nHorzAlign",
       &S::m_nHorzAlign,
       K::kChoice,
       P::kImageOptions,
       "horizontal alignment",
       "Where a thumbnail sits in its cell, left to right.",
       0,
       2,
       {"left", "right", "center"}},
      {"m_bFrames", &S::m_bFrames, K::kFlag, P::kHtmlOptions, "frames",
       "Write the framed gallery: a title frame, a frame of thumbnails and a frame for the picture.", 0, 1},
      {"m_bNoFrames", &S::m_bNoFrames, K::kFlag, P::kHtmlOptions, "no frames",
       "Write the plain gallery: pages of thumbnails, each linked to its picture (both may be on).", 0, 1},
      {"m_nPageWidthChoice",
       &S::m_nPageWidthChoice,
       K::kChoice,
       P::kHtmlOptions,
       "page width",
       "Width the thumbnail pages are laid out for; custom uses m_nCustomWidth.",
       0,
       3,
       {"640", "800", "1024", "custom"}},
      {"m_nCustomWidth", &S::m_nCustomWidth, K::kNumber, P::kHtmlOptions, "custom page width",
       "Page width in pixels when m_nPageWidthChoice is custom.", 1, kMaxPixels},
      {"m_strBackgroundImage", &S::m_strBackgroundImage, K::kText, P::kHtmlOptions, "background image",
       "Image tiled behind the pages; empty for none.", 0, 0},
      {"m_crBackground", &S::m_crBackground, K::kColour, P::kHtmlOptions, "background colour",
       "Colour of the pages' background.", 0, 0xFFFFFF},
      {"m_crText", &S::m_crText, K::kColour, P::kHtmlOptions, "text colour", "Colour of the pages' text.", 0,
       0xFFFFFF},
      {"m_crLink", &S::m_crLink, K::kColour, P::kHtmlOptions, "link colour",
       "Colour of links not yet visited.", 0, 0xFFFFFF},
      {"m_crVisited", &S::m_crVisited, K::kColour, P::kHtmlOptions, "visited link colour",
       "Colour of links already visited.", 0, 0xFFFFFF},
      {"m_strTitle", &S::m_strTitle, K::kText, P::kHtmlOptions, "title",
       "Text of the browser's title bar on the gallery's pages.", 0, 0},
      {"m_nTitleMode",
       &S::m_nTitleMode,
       K::kChoice,
       P::kHtmlOptions,
       "page title",
       "What heads the pages: the heading text (m_strHeading) or an image (m_strHeadingImage).",
       0,
       1,
       {"heading", "image"}},
      {"m_strHeading", &S::m_strHeading, K::kText, P::kHtmlOptions, "heading",
       "Heading at the top of the pages, written as HTML (so <H2>Trip</H2> is a large heading).", 0, 0},
      {"m_strHeadingImage", &S::m_strHeadingImage, K::kText, P::kHtmlOptions, "heading image",
       "Image at the top of the pages when m_nTitleMode is image.", 0, 0},
      {"m_nFrameHeight", &S::m_nFrameHeight, K::kNumber, P::kHtmlOptions, "frame height",
       "Height in pixels of the title frame of the framed gallery, with a heading text.", 0, kMaxPixels},
      // Stored by name from here on: a new setting is one more row below.
      StoredByName({"m_nPageStyle",
                    &S::m_nPageStyle,
                    K::kChoice,
                    P::kHtmlOptions,
                    "page style",
                    "Look of the pages: classic (tables, as always) or modern (fits every screen, with "
                    "web-sized pictures and picture pages with previous and next links; no frames).",
                    0,
                    1,
                    {"classic", "modern"}}),
      StoredByName({"m_nWebSize", &S::m_nWebSize, K::kNumber, P::kHtmlOptions, "web picture size",
                    "Long edge in pixels of the pictures the modern style shows; 0 links the original "
                    "photos instead.",
                    0, kMaxPixels}),
      StoredByName({"m_nWebQuality", &S::m_nWebQuality, K::kNumber, P::kHtmlOptions, "web picture quality",
                    "JPEG quality of the modern style's web pictures.", 1, 100}),
      StoredByName({"m_bLinkOriginals", &S::m_bLinkOriginals, K::kFlag, P::kHtmlOptions, "link originals",
                    "Modern picture pages link the original photo file as well.", 0, 1}),
      StoredByName({"m_bConvertToSrgb", &S::m_bConvertToSrgb, K::kFlag, P::kImageOptions, "convert to sRGB",
                    "Thumbnails and web pictures are converted to sRGB and carry no colour profile; off, "
                    "they keep the photo's own profile (Display P3 and others).",
                    0, 1}),
      StoredByName({"m_bFitInBox", &S::m_bFitInBox, K::kFlag, P::kImageOptions, "fit inside the box",
                    "Fit every thumbnail inside m_nThumbWidth x m_nThumbHeight pixels, keeping the photo's "
                    "shape (small photos are enlarged until one side meets the box); m_bUseWidth and "
                    "m_bUseHeight are then not used.",
                    0, 1}),
  };
  return rules;
}

// Matches the whole name, case included, and returns null when there is no such row. ParseProject
// depends on the null to tell a foreign name, which it keeps, from a known one. It also finds rows
// that are stored by position, so a caller who cares must test m_bByName, as ParseProject does.
const SettingRule* FindSettingRule(const std::string& name) {
  for (const SettingRule& rule : SettingRules()) {
    if (name == rule.m_pszName) return &rule;
  }
  return nullptr;
}

const char* SettingPageTitle(SettingPage page) {
  switch (page) {
    case SettingPage::kThumbnails:
      return "Thumbnails";
    case SettingPage::kImageOptions:
      return "Image Options";
    case SettingPage::kHtmlOptions:
      return "HTML Options";
  }
  // Reached only with a value that is none of the enumerators. Leaving out a default case lets
  // compilers warn when a new page has no title here.
  return "";
}

// Words the limits so that they fit after "it must be" in CheckSetting's message. Numbers take
// theirs from the row, so m_nJpegQuality gives "0 to 100"; flags and colours have fixed texts that
// must agree with the limits in their rows.
std::string DescribeAllowed(const SettingRule& rule) {
  switch (rule.m_kind) {
    case SettingKind::kText:
      return "any text";
    case SettingKind::kDirectory:
      return "a folder";
    case SettingKind::kNumber:
      return std::to_string(rule.m_nMin) + " to " + std::to_string(rule.m_nMax);
    case SettingKind::kFlag:
      return "0 or 1";
    case SettingKind::kColour:
      return "a colour, #000000 to #ffffff";
    // Lists each number with its word, since the number is what is stored: m_nVertAlign gives "0
    // top, 1 bottom, 2 middle".
    case SettingKind::kChoice: {
      std::string out;
      for (std::size_t i = 0; i < rule.m_choices.size(); ++i)
        out += (i ? ", " : "") + std::to_string(i) + " " + rule.m_choices[i];
      return out;
    }
  }
  return "";
}

// Widens whatever numeric type the member has to long long, so flags, choices, numbers and colours
// can share one range check. A colour is an unsigned 32-bit value and stays positive here even
// with its top bit set. A text setting yields 0, which cannot be told from a real 0, so callers
// look at the kind or the member type first.
long long NumberValue(const SettingRule& rule, const GallerySettings& settings) {
  return std::visit(
      [&](auto member) -> long long {
        using T = std::remove_cvref_t<decltype(settings.*member)>;
        // Has to be decided at compile time: the lambda is compiled for every member type in the
        // variant, and a string does not convert to a number.
        if constexpr (std::is_same_v<T, std::string>) {
          return 0;
        } else {
          return settings.*member;
        }
      },
      rule.m_member);
}

// The counterpart of NumberValue for text and folders; any numeric setting yields an empty string.
std::string TextValue(const SettingRule& rule, const GallerySettings& settings) {
  auto* member = std::get_if<std::string GallerySettings::*>(&rule.m_member);
  // get_if gives a pointer to the member pointer, hence two stars: one reaches the member pointer,
  // the other applies it to settings.
  return member ? settings.**member : std::string();
}

// Returns an empty string when the value is acceptable, otherwise a full sentence for the user,
// such as "m_nJpegQuality (JPEG quality) is 120; it must be 0 to 100." The value is tested even
// when another setting leaves it unused: a thumbnail height of 0 is reported with m_bUseHeight
// off.
std::string CheckSetting(const SettingRule& rule, const GallerySettings& settings) {
  std::string what = std::string(rule.m_pszName) + " (" + rule.m_pszLabel + ")";
  // Text has no limits, and the zeros in some text rows are never compared; this must come before
  // the range test, where NumberValue would give 0.
  if (rule.m_kind == SettingKind::kText) return "";
  if (rule.m_kind == SettingKind::kDirectory) {
    std::string dir = TextValue(rule, settings);
    // Only an empty name is refused here. Whether the folder exists is not looked at, as the
    // thumbnail folder may still have to be made.
    if (dir.empty()) return what + " is empty; it must name a folder.";
    return "";
  }
  long long value = NumberValue(rule, settings);
  // Both ends are allowed. ParseProject lets through choices and flags far outside these limits,
  // so a project that loaded without error can still fail here, for example with a title mode of
  // 7.
  if (value >= rule.m_nMin && value <= rule.m_nMax) return "";
  return what + " is " + std::to_string(value) + "; it must be " + DescribeAllowed(rule) + ".";
}

// Collects every problem instead of stopping at the first, in table order, so the user can correct
// them together. An empty list means that all checks passed.
std::vector<std::string> CheckSettings(const GallerySettings& settings) {
  std::vector<std::string> problems;
  for (const SettingRule& rule : SettingRules()) {
    std::string problem = CheckSetting(rule, settings);
    if (!problem.empty()) problems.push_back(problem);
  }
  // This rule spans two settings, which no single row can express, so it runs separately and its
  // message comes last.
  std::string style = CheckPageStyle(settings);
  if (!style.empty()) problems.push_back(style);
  return problems;
}

// Any nonzero value counts as on, and both may be on together. A flag such as 5 passes here and is
// left to the range check of its own row.
std::string CheckPageStyle(const GallerySettings& settings) {
  // With neither page style a build would write no page at all.
  if (settings.m_bFrames == 0 && settings.m_bNoFrames == 0)
    return "Neither frames (m_bFrames) nor no frames (m_bNoFrames) is on; one of them must be 1.";
  return "";
}

}  // namespace fw
