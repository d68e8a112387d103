// Runs each folder of tests/html/golden/ as one gallery: builds the document that input.txt
// describes in a temporary directory, writes the pages as a build would, and compares every HTML
// file written with the folder's expected/ tree (stored with LF, compared as CR LF).

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "base/file_system.h"
#include "base/paths.h"
#include "bmp_fixture.h"
#include "document/folioweave_doc.h"
#include "html/framed_writer.h"
#include "html/open_file.h"
#include "html/page_names.h"
#include "html/picture_page_writer.h"
#include "html/unframed_writer.h"
#include "test_support.h"

namespace fw {
namespace {

namespace fs = std::filesystem;

// Ends in a slash because case names are appended to it directly.
const std::string kGoldenDir = std::string(FOLIOWEAVE_SOURCE_DIR) + "/tests/html/golden/";

// Strips spaces only, so a tab or a carriage return at either end stays. For "  a b " begin is 2
// and the last other character is at 4, which gives 4 + 1 - 2 = 3 characters, "a b".
std::string Trim(const std::string& text) {
  const std::size_t begin = text.find_first_not_of(" ");
  if (begin == std::string::npos) return "";
  return text.substr(begin, text.find_last_not_of(" ") + 1 - begin);
}

// \n, \r, \t and \\ stand for themselves; $ROOT/ for the temporary directory.
std::string Unescape(const std::string& text, const std::string& root) {
  std::string result;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // The match is six characters long: i moves on by five here and the loop adds the sixth. The
    // slash is swallowed with the name, so root has to end in a separator of its own.
    if (text.compare(i, 6, "$ROOT/") == 0) {
      result += root;
      i += 5;
    } else if (text[i] == '\\' && i + 1 < text.size() &&
               std::string("nrt\\").find(text[i + 1]) != std::string::npos) {
      // Takes both characters at once, so a doubled backslash followed by n gives a backslash and
      // an n, not a line feed. A backslash before any other character, or at the end of the text,
      // is kept by the last branch.
      const char next = text[++i];
      result += next == 'n' ? '\n' : next == 'r' ? '\r' : next == 't' ? '\t' : '\\';
    } else {
      result += text[i];
    }
  }
  return result;
}

// Fields separated by "|", each trimmed; a caption may therefore not hold a "|".
std::vector<std::string> SplitFields(const std::string& text) {
  std::vector<std::string> fields;
  std::size_t start = 0;
  // A text without a bar still gives one field. After a closing bar start equals the size, where
  // substr returns an empty string, so "a | b |" gives "a", "b" and "".
  for (;;) {
    const std::size_t bar = text.find('|', start);
    fields.push_back(Trim(text.substr(start, bar == std::string::npos ? std::string::npos : bar - start)));
    if (bar == std::string::npos) return fields;
    start = bar + 1;
  }
}

// What input.txt says about the run and not about the document: whether View is on, and which
// files should then be opened, in order.
struct GoldenCase {
  bool m_bView = false;
  std::vector<std::string> m_expectedOpens;  // relative to the root
};

// Fills the document from input.txt; returns what the case expects View to open.
GoldenCase LoadCase(const std::string& inputPath, const std::string& root, CFolioweaveDoc& doc) {
  std::map<std::string, std::string*> strings = {
      {"m_strThumbDir", &doc.m_strThumbDir},
      {"m_strImageDir", &doc.m_strImageDir},
      {"m_strPrevPage", &doc.m_strPrevPage},
      {"m_strBackgroundImage", &doc.m_strBackgroundImage},
      {"m_strTitle", &doc.m_strTitle},
      {"m_strHeading", &doc.m_strHeading},
      {"m_strHeadingImage", &doc.m_strHeadingImage},
  };
  std::map<std::string, int*> ints = {
      {"m_bSeparatePages", &doc.m_bSeparatePages},
      {"m_nCaptionLocation", &doc.m_nCaptionLocation},
      {"m_nImageControl", &doc.m_nImageControl},
      {"m_nVertSpacing", &doc.m_nVertSpacing},
      {"m_nHorzSpacing", &doc.m_nHorzSpacing},
      {"m_nBorder", &doc.m_nBorder},
      {"m_nVertAlign", &doc.m_nVertAlign},
      {"m_nHorzAlign", &doc.m_nHorzAlign},
      {"m_bFrames", &doc.m_bFrames},
      {"m_bNoFrames", &doc.m_bNoFrames},
      {"m_nPageWidthChoice", &doc.m_nPageWidthChoice},
      {"m_nCustomWidth", &doc.m_nCustomWidth},
      {"m_nTitleMode", &doc.m_nTitleMode},
      {"m_nFrameHeight", &doc.m_nFrameHeight},
  };
  std::map<std::string, uint32_t*> colours = {
      {"m_crBackground", &doc.m_crBackground},
      {"m_crText", &doc.m_crText},
      {"m_crLink", &doc.m_crLink},
      {"m_crVisited", &doc.m_crVisited},
  };

  GoldenCase golden;
  std::istringstream input(test::ReadFile(inputPath));
  std::string line;
  while (std::getline(input, line)) {
    if (line.empty() || line[0] == '#') continue;
    const std::size_t eq = line.find('=');
    if (eq == std::string::npos) {
      ADD_FAILURE() << "no '=' in: " << line;
      continue;
    }
    const std::string key = Trim(line.substr(0, eq));
    const std::string value = Unescape(Trim(line.substr(eq + 1)), root);
    if (strings.count(key)) {
      *strings[key] = value;
    } else if (ints.count(key)) {
      *ints[key] = std::atoi(value.c_str());
    } else if (colours.count(key)) {
      *colours[key] = static_cast<uint32_t>(std::strtoul(value.c_str(), nullptr, 0));
    } else if (key == "group") {
      doc.m_groups.push_back(value);
    } else if (key == "picture") {
      // path | picture size | thumbnail | thumbnail size | picture page | group | caption
      std::vector<std::string> f = SplitFields(value);
      if (f.size() != 7) {
        ADD_FAILURE() << "a picture needs 7 fields: " << line;
        continue;
      }
      PictureRecord record;
      record.m_strPicturePath = f[0];
      std::istringstream(f[1]) >> record.m_nPictureCx >> record.m_nPictureCy;
      record.m_strThumbRel = f[2];
      std::istringstream(f[3]) >> record.m_nThumbCx >> record.m_nThumbCy;
      record.m_strPageRel = f[4];
      record.m_nGroup = std::atoi(f[5].c_str());
      doc.m_pictures.push_back(record);
      doc.m_images.push_back({SplitPath(f[0]).m_strBase + SplitPath(f[0]).m_strExt, f[6], ""});
    } else if (key == "heading_bmp") {
      // path width height
      std::istringstream fields(value);
      std::string path;
      int width = 0, height = 0;
      fields >> path >> width >> height;
      test::WriteBytes(path, test::Bmp24Bytes(width, height));
    } else if (key == "view") {
      golden.m_bView = value == "1";
    } else if (key == "opens") {
      golden.m_expectedOpens.push_back(value);
    } else {
      ADD_FAILURE() << "unknown key: " << key;
    }
  }
  return golden;
}

// The build's page steps: picture pages during the conversion pass, then the named pages and the
// two layouts.
std::vector<std::string> BuildPages(CFolioweaveDoc& doc, bool bView) {
  fs::create_directories(doc.m_strThumbDir);
  if (NeedsPicturePages(doc)) {
    for (std::size_t i = 0; i < doc.m_pictures.size(); ++i) {
      const PictureRecord& record = doc.m_pictures[i];
      if (record.m_nPictureCx < 0) continue;
      // A page name may lead into a subfolder, which has to exist before the page is written.
      fs::create_directories(fs::path(NativePath(doc.m_strThumbDir + record.m_strPageRel)).parent_path());
      WritePicturePage(doc, record, doc.m_images[i].m_strCaption);
    }
  }
  NameUnnamedPages(doc);
  std::vector<std::string> opened;
  // Only records the path, so a case with View on starts no program.
  OpenFileFn open = [&](const std::string& path) { opened.push_back(path); };
  // A case may turn on both layouts. The unframed one runs first, so its opened files come first
  // in the comparison.
  if (doc.m_bNoFrames) WriteUnframedGallery(doc, bView, open);
  if (doc.m_bFrames) WriteFramedGallery(doc, bView, open);
  return opened;
}

// Names are relative and use forward slashes on each platform, so the written and the expected
// tree can be compared as sets. A missing directory counts as one without pages.
std::set<std::string> HtmlFilesBelow(const std::string& dir) {
  std::set<std::string> files;
  if (!fs::exists(dir)) return files;
  for (const auto& entry : fs::recursive_directory_iterator(dir)) {
    // Leaves out other files, such as a heading bitmap that the case itself put there.
    if (entry.is_regular_file() && entry.path().extension() == ".html")
      files.insert(fs::relative(entry.path(), dir).generic_string());
  }
  return files;
}

// Does not look at what stands before a line feed, so the stored text must hold LF alone; CR LF
// would become CR CR LF.
std::string LfToCrLf(const std::string& text) {
  std::string result;
  for (char c : text) {
    if (c == '\n') result += '\r';
    result += c;
  }
  return result;
}

std::vector<std::string> CaseNames() {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(kGoldenDir)) {
    if (entry.is_directory()) names.push_back(entry.path().filename().string());
  }
  // A directory is listed in no fixed order; sorting keeps the order of the tests stable.
  std::sort(names.begin(), names.end());
  return names;
}

class GoldenGallery : public testing::TestWithParam<std::string> {};

TEST_P(GoldenGallery, WritesExactlyTheExpectedPages) {
  const std::string caseDir = kGoldenDir + GetParam() + "/";
  test::TempDir root;
  CFolioweaveDoc doc;
  const GoldenCase golden = LoadCase(caseDir + "input.txt", root.path(), doc);
  // Stops before BuildPages would create and fill a folder without a name.
  ASSERT_FALSE(doc.m_strThumbDir.empty()) << "input.txt sets no m_strThumbDir";

  const std::vector<std::string> opened = BuildPages(doc, golden.m_bView);

  std::vector<std::string> expectedOpens;
  for (const std::string& rel : golden.m_expectedOpens) expectedOpens.push_back(root.path() + rel);
  EXPECT_EQ(opened, expectedOpens);

  const std::string expectedDir = caseDir + "expected/";
  const std::set<std::string> written = HtmlFilesBelow(doc.m_strThumbDir);
  // Comparing the sets of names finds missing and surplus pages alike; the loop below then
  // compares contents.
  EXPECT_EQ(written, HtmlFilesBelow(expectedDir));
  for (const std::string& name : HtmlFilesBelow(expectedDir)) {
    // A missing page has already failed the comparison of names, so it is not read as well.
    if (!written.count(name)) continue;
    EXPECT_EQ(test::ReadFile(doc.m_strThumbDir + name), LfToCrLf(test::ReadFile(expectedDir + name)))
        << "page " << name;
  }
}

// The folders are listed when the tests are registered, so a new folder becomes a case without a
// change here. Its name becomes part of the test name, where GoogleTest accepts only letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Html, GoldenGallery, testing::ValuesIn(CaseNames()),
                         [](const testing::TestParamInfo<std::string>& param) { return param.param; });

}  // namespace
}  // namespace fw
