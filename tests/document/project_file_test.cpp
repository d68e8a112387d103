#include "document/project_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <variant>

#include "base/file_system.h"
#include "base/paths.h"
#include "document/folioweave_doc.h"
#include "document/setting_rules.h"
#include "test_support.h"

namespace fw {
namespace {

// Records the questions a load asks and answers them from a script.
class ScriptedQuestions : public LoadQuestions {
 public:
  void VersionWarning(const std::string& text) override { m_warnings.push_back(text); }
  std::optional<std::string> LocateImage(const std::string& fileName) override {
    m_asked.push_back(fileName);
    return m_answer;
  }
  std::vector<std::string> m_warnings;
  std::vector<std::string> m_asked;
  std::optional<std::string> m_answer;
};

// A stream as a program of the given version wrote it: the fields of 1.4 cut where that version
// ends, with any version number in front.
std::string WriteVersion(const GallerySettings& s, const std::string& projectDir, int major, int minor) {
  ArchiveWriter ar;
  StoreProject(s, projectDir, ar);
  std::string bytes = ar.Bytes();
  ArchiveWriter version;
  version.WriteInt(major);
  version.WriteInt(minor);
  bytes.replace(0, 8, version.Bytes());
  if (major == 1 && minor < 4) {
    auto stringSize = [](const std::string& text) {
      ArchiveWriter w;
      w.WriteString(text);
      return w.Bytes().size();
    };
    std::size_t cut = 0;
    for (const ImageEntry& e : s.m_images) cut += stringSize(e.m_strGroup);  // since 1.4
    if (minor < 3) cut += 4;                                                 // m_nFrameHeight
    if (minor < 2) cut += stringSize(s.m_strPrevPage);
    if (minor < 1) cut += 4;  // m_bSeparatePages
    bytes.resize(bytes.size() - cut);
  }
  return bytes;
}

GallerySettings SampleSettings(const std::string& imageDir) {
  GallerySettings s;
  s.m_strThumbDir = imageDir + "thumbs/";
  s.m_strImageDir = imageDir;
  s.m_strThumbSuffix = "-small";
  s.m_nThumbHeight = 90;
  s.m_bUseHeight = 1;
  s.m_nThumbWidth = 120;
  s.m_bUseWidth = 0;
  s.m_nJpegQuality = 55;
  s.m_nThumbFormat = 0;
  s.m_images = {
      {"a.jpg", "Sunset <b>bold</b>", "Beach"}, {"summer\\b.jpg", "", ""}, {"summer/c.bmp", "C", "Beach"}};
  s.m_bSeparatePages = 1;
  s.m_strPrevPage = "http://example.org/";
  s.m_nCaptionLocation = 2;
  s.m_nImageControl = 1;
  s.m_nVertSpacing = 7;
  s.m_nHorzSpacing = 0;
  s.m_nBorder = 3;
  s.m_nVertAlign = 2;
  s.m_nHorzAlign = 1;
  s.m_bFrames = 1;
  s.m_bNoFrames = 0;
  s.m_nPageWidthChoice = 3;
  s.m_nCustomWidth = 1234;
  s.m_strBackgroundImage = imageDir + "bg.jpg";
  s.m_crBackground = 0x006400;
  s.m_crText = 0x0000FF;
  s.m_crLink = 0xFF0000;
  s.m_crVisited = 0xFFFFFFFF;  // every bit of the colour survives
  s.m_strTitle = "Trip";
  s.m_nTitleMode = 1;
  s.m_strHeading = "<H1>Trip</H1>";
  s.m_strHeadingImage = imageDir + "title.jpg";
  s.m_nFrameHeight = 80;
  return s;
}

void MakeImages(const test::TempDir& dir, const std::string& sub, const ImageList& images) {
  for (const ImageEntry& e : images) test::WriteFile(dir / (sub + NativePath(e.m_strPath)), "x");
}

TEST(ProjectStream, BeginsWithVersionAndThumbnailDirectory) {
  GallerySettings s;
  s.m_strThumbDir = "C:\\g\\thumbs\\";
  ArchiveWriter ar;
  StoreProject(s, "", ar);
  const unsigned char expected[] = {0x01, 0x00, 0x00, 0x00, 0x04, 0x00, 0x00, 0x00, 0x0C, 0x43, 0x3A,
                                    0x5C, 0x67, 0x5C, 0x74, 0x68, 0x75, 0x6D, 0x62, 0x73, 0x5C};
  EXPECT_EQ(ar.Bytes().substr(0, sizeof expected),
            std::string(reinterpret_cast<const char*>(expected), sizeof expected));
}

TEST(ProjectStream, StringPrefixesByLength) {
  struct Row {
    std::size_t length;
    std::string prefix;
  } rows[] = {
      {0, std::string("\x00", 1)},
      {254, "\xFE"},
      {255, std::string("\xFF\xFF\x00", 3)},
      {65533, "\xFF\xFD\xFF"},
      {65534, std::string("\xFF\xFF\xFF\xFE\xFF\x00\x00", 7)},
      {70000, std::string("\xFF\xFF\xFF\x70\x11\x01\x00", 7)},
  };
  for (const Row& r : rows) {
    ArchiveWriter ar;
    std::string text(r.length, 'x');
    ar.WriteString(text);
    EXPECT_EQ(ar.Bytes().substr(0, r.prefix.size()), r.prefix) << r.length;
    EXPECT_EQ(ar.Bytes().size(), r.prefix.size() + r.length);
    ArchiveReader in(reinterpret_cast<const uint8_t*>(ar.Bytes().data()), ar.Bytes().size());
    std::string back;
    ASSERT_TRUE(in.ReadString(&back)) << r.length;
    EXPECT_EQ(back, text);
    EXPECT_EQ(in.Remaining(), 0u);
  }
}

TEST(ProjectStream, ReaderRefusesWideAndOverlongStrings) {
  const std::string rows[] = {
      std::string("\xFF\xFE\xFF", 3),  // 16-bit characters
      std::string("\x05"
                  "abc",
                  4),                                  // ends inside the text
      std::string("\xFF\xFF\xFF\xFF\xFF\xFF\x7F", 7),  // 2 GiB claimed, nothing there
      std::string("\xFF\x01", 2),                      // ends inside the prefix
  };
  for (const std::string& bytes : rows) {
    ArchiveReader in(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    std::string s;
    EXPECT_FALSE(in.ReadString(&s));
    EXPECT_FALSE(in.Error().empty());
  }
}

TEST(ProjectFile, RoundTripKeepsEverySettingCaptionAndGroup) {
  test::TempDir dir;
  GallerySettings s = SampleSettings(dir.path());
  MakeImages(dir, "", s.m_images);
  CFolioweaveDoc doc;
  static_cast<GallerySettings&>(doc) = s;
  std::string err;
  ASSERT_TRUE(doc.OnSaveDocument(dir / "trip.fwd", &err)) << err;
  EXPECT_EQ(doc.m_strProjectDir, dir.path());

  CFolioweaveDoc back;
  ScriptedQuestions q;
  ASSERT_TRUE(back.OnOpenDocument(dir / "trip.fwd", q, &err)) << err;
  EXPECT_TRUE(static_cast<const GallerySettings&>(back) == s);
  EXPECT_EQ(back.m_bImagesMoved, 0);
  EXPECT_TRUE(q.m_warnings.empty());
  EXPECT_TRUE(q.m_asked.empty());
}

TEST(ProjectFile, RelativeDirectoriesAgainstTheProjectDirectory) {
  struct Row {
    const char* projectDir;
    const char* dir;
    const char* stored;
  } rows[] = {
      {"D:\\Web\\", "D:\\Web\\photos\\thumbs\\", "photos\\thumbs\\"},
      {"D:\\Web\\", "E:\\thumbs\\", "E:\\thumbs\\"},  // another drive stays absolute
      {"D:\\Web\\", "D:\\Web\\", ""},
      {"/srv/web/", "/srv/web/photos/", "photos/"},
  };
  for (const Row& r : rows) {
    GallerySettings s;
    s.m_strThumbDir = r.dir;
    ArchiveWriter ar;
    StoreProject(s, r.projectDir, ar);
    ArchiveReader in(reinterpret_cast<const uint8_t*>(ar.Bytes().data()), ar.Bytes().size());
    ProjectFileData data;
    std::string why;
    ASSERT_TRUE(ParseProject(in, &data, &why)) << why;
    EXPECT_EQ(data.m_strRelThumbDir, r.stored) << r.dir;
    EXPECT_EQ(ResolveRelativePath(r.projectDir, data.m_strRelThumbDir), r.dir);
  }
}

TEST(ProjectFile, CopiedAsAWholeIsRelocated) {
  test::TempDir oldSite, newSite;
  GallerySettings s = SampleSettings(oldSite / "photos/");
  s.m_images.push_back({oldSite / "elsewhere/abs.jpg", "", ""});
  MakeImages(newSite, "photos/", {s.m_images[0], s.m_images[1], s.m_images[2]});
  test::WriteFile(newSite / "photos/elsewhere-not-copied", "x");
  CFolioweaveDoc doc;
  static_cast<GallerySettings&>(doc) = s;
  std::string err;
  ASSERT_TRUE(doc.OnSaveDocument(oldSite / "trip.fwd", &err)) << err;
  test::WriteFile(newSite / "trip.fwd", test::ReadFile(oldSite / "trip.fwd"));

  CFolioweaveDoc moved;
  ScriptedQuestions q;
  ASSERT_TRUE(moved.OnOpenDocument(newSite / "trip.fwd", q, &err)) << err;
  EXPECT_EQ(moved.m_strImageDir, newSite / "photos/");
  EXPECT_EQ(moved.m_strThumbDir, newSite / "photos/thumbs/");
  EXPECT_EQ(moved.m_bImagesMoved, 1);
  ASSERT_EQ(moved.m_images.size(), 4u);
  EXPECT_EQ(moved.m_images[0].m_strPath, "a.jpg");  // relative paths stay relative
  EXPECT_EQ(moved.m_images[1].m_strPath, "summer\\b.jpg");
  EXPECT_EQ(moved.m_images[2].m_strPath, "summer/c.bmp");
  EXPECT_EQ(moved.m_images[3].m_strPath, oldSite / "elsewhere/abs.jpg");  // not found: kept as stored
  EXPECT_EQ(q.m_asked, std::vector<std::string>{"abs.jpg"});
}

// A moved project's thumbnail folder (where builds write) follows the folder stored beside the
// project only while that stays inside the project's own folder; its image folder (only read)
// always does.
TEST(ProjectFile, ThumbnailFolderRelocatesOnlyInsideTheProjectFolder) {
  test::TempDir dir;
  const std::string project = dir / "home/trip/";
  test::WriteFile(project + "photos/a.jpg", "x");
  GallerySettings s;
  s.m_strThumbDir = "/gone/site/thumbs/";
  s.m_strImageDir = "/gone/site/photos/";
  s.m_images = {{"a.jpg", "", ""}};
  ArchiveWriter ar;
  StoreProject(s, "/gone/site/", ar);
  ArchiveWriter stored;
  stored.WriteString("thumbs/");
  std::string climb;
  for (int i = 0; i < 5000; ++i) climb += "../";
  struct Row {
    std::string m_strRelative;
    std::string m_strThumbDir;  // empty: the stored one is kept
  } rows[] = {
      {"../../", ""},                                  // the home folder
      {climb, ""},                                     // 5000 pieces, stopped at "/"
      {"thumbs/../../", ""},                           // out after resolving ".."
      {"..\\", ""},                                    // written on Windows
      {"thumbs/", project + "thumbs/"},                // inside: relocated
      {"", project},                                   // the project's folder itself
      {"sub/../thumbs/", project + "sub/../thumbs/"},  // inside after resolving ".."
  };
  for (const Row& row : rows) {
    ArchiveWriter relative;
    relative.WriteString(row.m_strRelative);
    std::string bytes = ar.Bytes();
    const std::size_t at = bytes.find(stored.Bytes());
    ASSERT_NE(at, std::string::npos);
    bytes.replace(at, stored.Bytes().size(), relative.Bytes());
    test::WriteFile(project + "g.fwd", bytes);
    CFolioweaveDoc doc;
    ScriptedQuestions q;
    std::string err;
    ASSERT_TRUE(doc.OnOpenDocument(project + "g.fwd", q, &err)) << err;
    EXPECT_EQ(doc.m_strImageDir, project + "photos/");
    EXPECT_EQ(doc.m_bImagesMoved, 1);
    if (row.m_strThumbDir.empty()) {
      EXPECT_EQ(doc.m_strThumbDir, "/gone/site/thumbs/") << row.m_strRelative.substr(0, 20);
      EXPECT_EQ(doc.m_strKeptThumbDir, "/gone/site/thumbs/");
      EXPECT_TRUE(doc.IsKeptThumbDirMissing());
      doc.m_strThumbDir = project + "thumbs/";  // a folder the person chose
      EXPECT_FALSE(doc.IsKeptThumbDirMissing());
    } else {
      EXPECT_EQ(doc.m_strThumbDir, row.m_strThumbDir);
      EXPECT_EQ(doc.m_strKeptThumbDir, "");
      EXPECT_FALSE(doc.IsKeptThumbDirMissing());
    }
  }
}

TEST(ProjectFile, MissingImageIsLocatedOnceForTheWholeFolder) {
  test::TempDir dir, found;
  CFolioweaveDoc doc;
  doc.m_strImageDir = dir / "gone/";
  doc.m_strThumbDir = dir / "gone/thumbs/";
  doc.m_images = {{"one.jpg", "", ""}, {"two.jpg", "", ""}};
  test::WriteFile(found / "one.jpg", "x");
  test::WriteFile(found / "two.jpg", "x");
  test::WriteFile(found / "other.jpg", "x");
  std::string err;
  ASSERT_TRUE(doc.OnSaveDocument(dir / "g.fwd", &err)) << err;

  CFolioweaveDoc back;
  ScriptedQuestions q;
  q.m_answer = found / "other.jpg";  // the stored file name wins over the one picked
  ASSERT_TRUE(back.OnOpenDocument(dir / "g.fwd", q, &err)) << err;
  EXPECT_EQ(q.m_asked, std::vector<std::string>{"one.jpg"});
  EXPECT_EQ(back.m_images[0].m_strPath, found / "one.jpg");
  EXPECT_EQ(back.m_images[1].m_strPath, found / "two.jpg");
  EXPECT_EQ(back.m_bImagesMoved, 1);
}

TEST(ProjectFile, AbsoluteEntryInsideTheImageDirectoryBecomesRelative) {
  test::TempDir dir;
  CFolioweaveDoc doc;
  doc.m_strImageDir = dir / "img/";
  doc.m_strThumbDir = dir / "img/thumbs/";
  doc.m_images = {{"a.jpg", "", ""}, {dir / "IMG/sub/b.jpg", "", ""}};
  test::WriteFile(dir / "img/a.jpg", "x");
  test::WriteFile(dir / "IMG/sub/b.jpg", "x");
  std::string err;
  ASSERT_TRUE(doc.OnSaveDocument(dir / "g.fwd", &err)) << err;
  CFolioweaveDoc back;
  ScriptedQuestions q;
  ASSERT_TRUE(back.OnOpenDocument(dir / "g.fwd", q, &err)) << err;
  EXPECT_EQ(back.m_images[1].m_strPath, "sub/b.jpg");  // matched without regard to case
}

TEST(ProjectFile, OlderVersionsGetDefaultsAndGroupUpgrade) {
  test::TempDir dir;
  GallerySettings s = SampleSettings(dir.path());
  s.m_images = {{"a.jpg", "", ""},
                {"summer\\b.jpg", "", ""},
                {"summer\\c.jpg", "", ""},
                {"winter/d.jpg", "", ""},
                {dir / "abs.jpg", "", ""}};
  MakeImages(dir, "", {s.m_images[0], s.m_images[1], s.m_images[2], s.m_images[3]});
  test::WriteFile(dir / "abs.jpg", "x");
  struct Row {
    int minor;
    int separate;
    const char* prev;
    int frameHeight;
    std::vector<std::string> groups;
  } rows[] = {
      {0, 0, "", 64, {"", "", "", "", ""}},
      {1, 1, "", 64, {"Page 1", "Page 2", "Page 2", "Page 3", "Page 1"}},
      {2, 1, "http://example.org/", 64, {"Page 1", "Page 2", "Page 2", "Page 3", "Page 1"}},
      {3, 1, "http://example.org/", 80, {"Page 1", "Page 2", "Page 2", "Page 3", "Page 1"}},
  };
  for (const Row& r : rows) {
    test::WriteFile(dir / "old.fwd", WriteVersion(s, dir.path(), 1, r.minor));
    CFolioweaveDoc doc;
    ScriptedQuestions q;
    std::string err;
    ASSERT_TRUE(doc.OnOpenDocument(dir / "old.fwd", q, &err)) << "1." << r.minor << ": " << err;
    EXPECT_EQ(doc.m_bSeparatePages, r.separate) << r.minor;
    EXPECT_EQ(doc.m_strPrevPage, r.prev) << r.minor;
    EXPECT_EQ(doc.m_nFrameHeight, r.frameHeight) << r.minor;
    EXPECT_EQ(doc.m_strHeadingImage, s.m_strHeadingImage) << r.minor;
    std::vector<std::string> groups;
    for (const ImageEntry& e : doc.m_images) groups.push_back(e.m_strGroup);
    EXPECT_EQ(groups, r.groups) << r.minor;
    EXPECT_TRUE(q.m_warnings.empty());
  }
}

TEST(ProjectFile, NewerVersionsWarnOnceAndReadTheirKnownFields) {
  test::TempDir dir;
  GallerySettings s = SampleSettings(dir.path());
  s.m_nWebSize = 1600;  // so that the block is there
  MakeImages(dir, "", s.m_images);
  const std::string warning =
      "Attempting to read newer Folioweave file version.\nDownload the latest version from " +
      std::string(kMakerAddress) + ".";
  struct Row {
    int major, minor;
    std::string after;  // bytes after the settings block
    std::string warning;
  } rows[] = {
      {1, 6, "", warning},
      {2, 0, "", warning},
      // What follows the block cannot be kept, and the warning says so before anything is lost.
      {1, 6, "future fields",
       warning + "\nThe last 13 bytes of the file are not understood by this version; saving the gallery "
                 "here will leave them out."},
  };
  for (const Row& r : rows) {
    test::WriteFile(dir / "new.fwd", WriteVersion(s, dir.path(), r.major, r.minor) + r.after);
    CFolioweaveDoc doc;
    ScriptedQuestions q;
    std::string err;
    ASSERT_TRUE(doc.OnOpenDocument(dir / "new.fwd", q, &err)) << err;
    ASSERT_EQ(q.m_warnings.size(), 1u);
    EXPECT_EQ(q.m_warnings[0], r.warning);
    EXPECT_TRUE(static_cast<const GallerySettings&>(doc) == s);
  }
}

// The 1.4 stream, field by field as the format lists them, for the sample settings.
std::string Hand14Stream(const GallerySettings& s) {
  ArchiveWriter ar;
  ar.WriteInt(1);
  ar.WriteInt(4);
  ar.WriteString(s.m_strThumbDir);
  ar.WriteString(s.m_strImageDir);
  ar.WriteString("thumbs/");
  ar.WriteString("");
  ar.WriteInt(s.m_nThumbFormat);
  ar.WriteString(s.m_strThumbSuffix);
  for (int v : {s.m_nThumbHeight, s.m_bUseHeight, s.m_nThumbWidth, s.m_bUseWidth, s.m_nJpegQuality})
    ar.WriteInt(v);
  ar.WriteInt(static_cast<int32_t>(s.m_images.size()));
  for (const ImageEntry& e : s.m_images) {
    ar.WriteString(e.m_strPath);
    ar.WriteString(e.m_strCaption);
  }
  for (int v :
       {s.m_nCaptionLocation, s.m_nImageControl, s.m_nVertSpacing, s.m_nHorzSpacing, s.m_nBorder,
        s.m_nVertAlign, s.m_nHorzAlign, s.m_bFrames, s.m_bNoFrames, s.m_nPageWidthChoice, s.m_nCustomWidth})
    ar.WriteInt(v);
  ar.WriteString(s.m_strBackgroundImage);
  for (uint32_t c : {s.m_crBackground, s.m_crText, s.m_crLink, s.m_crVisited})
    ar.WriteInt(static_cast<int32_t>(c));
  ar.WriteString(s.m_strTitle);
  ar.WriteInt(s.m_nTitleMode);
  ar.WriteString(s.m_strHeading);
  ar.WriteString(s.m_strHeadingImage);
  ar.WriteInt(s.m_bSeparatePages);
  ar.WriteString(s.m_strPrevPage);
  ar.WriteInt(s.m_nFrameHeight);
  for (const ImageEntry& e : s.m_images) ar.WriteString(e.m_strGroup);
  return ar.Bytes();
}

TEST(ProjectFile, NewSettingsAtTheirDefaultsSaveAs14ByteForByte) {
  test::TempDir dir;
  GallerySettings s = SampleSettings(dir.path());
  ArchiveWriter ar;
  StoreProject(s, dir.path(), ar);
  EXPECT_EQ(ar.Bytes(), Hand14Stream(s));
  EXPECT_EQ(StoredMinor(s), 4);
  // A setting set and set back leaves no trace.
  s.m_nPageStyle = 1;
  EXPECT_EQ(StoredMinor(s), 5);
  s.m_nPageStyle = 0;
  ArchiveWriter again;
  StoreProject(s, dir.path(), again);
  EXPECT_EQ(again.Bytes(), Hand14Stream(s));
}

TEST(ProjectFile, AnyNamedSettingOffItsDefaultAloneMakesA15File) {
  test::TempDir dir;
  for (const SettingRule& rule : SettingRules()) {
    if (!rule.m_bByName) continue;
    GallerySettings s = SampleSettings(dir.path());
    auto* member = std::get_if<int GallerySettings::*>(&rule.m_member);
    ASSERT_NE(member, nullptr) << rule.m_pszName;
    int& value = s.*(*member);
    value = value == rule.m_nMin ? static_cast<int>(rule.m_nMin) + 1 : static_cast<int>(rule.m_nMin);
    EXPECT_EQ(StoredMinor(s), 5) << rule.m_pszName;
  }
}

TEST(ProjectFile, SettingsBlockFollowsThe14FieldsByName) {
  test::TempDir dir;
  GallerySettings s = SampleSettings(dir.path());
  MakeImages(dir, "", s.m_images);
  s.m_nPageStyle = 1;
  s.m_nWebSize = 0;
  s.m_bLinkOriginals = 1;
  ArchiveWriter ar;
  StoreProject(s, dir.path(), ar);
  std::string expected = Hand14Stream(s);
  expected[4] = 5;
  ArchiveWriter block;
  block.WriteInt(6);
  for (const char* text : {"m_nPageStyle", "1", "m_nWebSize", "0", "m_nWebQuality", "85", "m_bLinkOriginals",
                           "1", "m_bConvertToSrgb", "0", "m_bFitInBox", "0"})
    block.WriteString(text);
  EXPECT_EQ(ar.Bytes(), expected + block.Bytes());

  // Loaded here, everything comes back.
  test::WriteFile(dir / "modern.fwd", ar.Bytes());
  CFolioweaveDoc doc;
  ScriptedQuestions q;
  std::string err;
  ASSERT_TRUE(doc.OnOpenDocument(dir / "modern.fwd", q, &err)) << err;
  EXPECT_TRUE(static_cast<const GallerySettings&>(doc) == s);
  EXPECT_TRUE(q.m_warnings.empty());
  EXPECT_EQ(doc.m_nFileMinor, 5);

  // A 1.4 reader reads fields 1 to 39 and ignores the rest: it gets every 1.4 setting.
  std::string as14 = ar.Bytes();
  as14[4] = 4;
  test::WriteFile(dir / "old-reader.fwd", as14);
  CFolioweaveDoc old;
  ASSERT_TRUE(old.OnOpenDocument(dir / "old-reader.fwd", q, &err)) << err;
  GallerySettings classic = s;
  classic.m_nPageStyle = 0;
  classic.m_nWebSize = 2048;
  classic.m_bLinkOriginals = 0;
  EXPECT_TRUE(static_cast<const GallerySettings&>(old) == classic);
}

TEST(ProjectFile, UnknownBlockNamesSurviveASave) {
  test::TempDir dir;
  GallerySettings s = SampleSettings(dir.path());
  MakeImages(dir, "", s.m_images);
  std::string bytes = Hand14Stream(s);
  bytes[4] = 6;  // written by a newer program
  ArchiveWriter block;
  block.WriteInt(3);
  for (const char* text : {"m_nFutureFit", "2", "m_nWebQuality", "70", "m_strFutureNote", "a\nb"})
    block.WriteString(text);
  test::WriteFile(dir / "future.fwd", bytes + block.Bytes());
  CFolioweaveDoc doc;
  ScriptedQuestions q;
  std::string err;
  ASSERT_TRUE(doc.OnOpenDocument(dir / "future.fwd", q, &err)) << err;
  EXPECT_EQ(doc.m_nWebQuality, 70);
  using Pairs = std::vector<std::pair<std::string, std::string>>;
  EXPECT_EQ(doc.m_otherSettings, (Pairs{{"m_nFutureFit", "2"}, {"m_strFutureNote", "a\nb"}}));
  ASSERT_TRUE(doc.OnSaveDocument(dir / "saved.fwd", &err)) << err;

  // Saved as 1.5 with the unknown names after the known ones, and read back the same.
  CFolioweaveDoc back;
  ASSERT_TRUE(back.OnOpenDocument(dir / "saved.fwd", q, &err)) << err;
  EXPECT_EQ(back.m_nFileMinor, 5);
  EXPECT_TRUE(static_cast<const GallerySettings&>(back) == static_cast<const GallerySettings&>(doc));
  // Unknown names alone keep the block, even with every known setting at its default.
  back.m_nWebQuality = 85;
  EXPECT_EQ(StoredMinor(back), 5);
}

TEST(ProjectFile, DamagedSettingsBlocksAreRefused) {
  test::TempDir dir;
  GallerySettings s = SampleSettings(dir.path());
  std::string head = Hand14Stream(s);
  head[4] = 5;
  auto block = [&](int count, std::vector<std::string> texts) {
    ArchiveWriter ar;
    ar.WriteInt(count);
    for (const std::string& text : texts) ar.WriteString(text);
    return head + ar.Bytes();
  };
  const std::pair<std::string, std::string> rows[] = {
      {block(-1, {}), "count is -1"},
      {block(2, {"m_nWebSize", "10"}), "ends early"},
      {block(kMaxBlockSettings + 1, std::vector<std::string>(2 * (kMaxBlockSettings + 1), "")),
       "count is 4097"},
      {block(1000, {"m_nWebSize", "10"}), "count is 1000"},
      {block(1, {"", "1"}), "a name no setting has"},
      {block(1, {"m web", "1"}), "a name no setting has"},
      {block(1, {std::string(65, 'a'), "1"}), "a name no setting has"},
      {block(2, {"m_nFuture", "1", "m_nFuture", "2"}), "names m_nFuture twice"},
      {block(1, {"m_nWebSize", "big"}), "m_nWebSize holds a value"},
      {block(1, {"m_nWebSize", ""}), "m_nWebSize holds a value"},
      {block(1, {"m_nWebSize", "12 "}), "m_nWebSize holds a value"},
      {block(1, {"m_nWebSize", "2147483648"}), "m_nWebSize holds a value"},
      {block(1, {"m_nPageStyle", "40000"}), "m_nPageStyle holds a value"},
  };
  for (const auto& [bytes, reason] : rows) {
    test::WriteFile(dir / "bad.fwd", bytes);
    CFolioweaveDoc doc;
    doc.m_strTitle = "Before";
    ScriptedQuestions q;
    std::string err;
    EXPECT_FALSE(doc.OnOpenDocument(dir / "bad.fwd", q, &err)) << reason;
    EXPECT_NE(err.find("damaged"), std::string::npos) << err;
    EXPECT_NE(err.find(reason), std::string::npos) << err;
    EXPECT_EQ(doc.m_strTitle, "Before");
  }
  // A value out of the setting's range is no damage: the build reports it, as for the 1.4 fields.
  test::WriteFile(dir / "range.fwd", block(1, {"m_nWebSize", "-5"}));
  CFolioweaveDoc doc;
  ScriptedQuestions q;
  std::string err;
  ASSERT_TRUE(doc.OnOpenDocument(dir / "range.fwd", q, &err)) << err;
  EXPECT_EQ(doc.m_nWebSize, -5);
  // Every truncation of a good 1.5 file fails cleanly.
  s.m_nPageStyle = 1;
  ArchiveWriter good;
  StoreProject(s, dir.path(), good);
  for (std::size_t cut = head.size() - 40; cut < good.Bytes().size(); ++cut) {
    test::WriteFile(dir / "cut.fwd", good.Bytes().substr(0, cut));
    CFolioweaveDoc cutDoc;
    EXPECT_FALSE(cutDoc.OnOpenDocument(dir / "cut.fwd", q, &err)) << cut;
  }
}

TEST(ProjectFile, ZeroCountReadsNoRecords) {
  test::TempDir dir;
  for (int count : {0}) {
    ArchiveWriter ar;
    ar.WriteInt(1);
    ar.WriteInt(4);
    for (int i = 0; i < 4; ++i) ar.WriteString("");
    ar.WriteInt(1);
    ar.WriteString("_th");
    for (int i = 0; i < 5; ++i) ar.WriteInt(64);
    ar.WriteInt(count);
    for (int i = 0; i < 11; ++i) ar.WriteInt(0);
    ar.WriteString("");
    for (int i = 0; i < 4; ++i) ar.WriteInt(0);
    ar.WriteString("T");
    ar.WriteInt(0);
    ar.WriteString("H");
    ar.WriteString("");
    ar.WriteInt(0);
    ar.WriteString("");
    ar.WriteInt(64);  // and no group names
    test::WriteFile(dir / "empty.fwd", ar.Bytes());
    CFolioweaveDoc doc;
    ScriptedQuestions q;
    std::string err;
    ASSERT_TRUE(doc.OnOpenDocument(dir / "empty.fwd", q, &err)) << err;
    EXPECT_TRUE(doc.m_images.empty());
    EXPECT_EQ(doc.m_strTitle, "T");
    EXPECT_EQ(doc.m_strImageDir, dir.path());  // nothing found in place: the relocated directory
  }
}

TEST(ProjectFile, BadFilesFailWithTheirNameAndLeaveTheGalleryAsItWas) {
  test::TempDir dir;
  GallerySettings s = SampleSettings(dir.path());
  ArchiveWriter ar;
  StoreProject(s, dir.path(), ar);
  const std::string good = ar.Bytes();
  std::string hugeCount = good;
  // Field 14 follows fields 1 to 13; find it by writing the head again.
  ArchiveWriter head;
  head.WriteInt(1);
  head.WriteInt(4);
  for (const std::string& str : {s.m_strThumbDir, s.m_strImageDir, std::string("thumbs/"), std::string("")})
    head.WriteString(str);
  head.WriteInt(s.m_nThumbFormat);
  head.WriteString(s.m_strThumbSuffix);
  for (int i = 0; i < 5; ++i) head.WriteInt(0);
  hugeCount.replace(head.Bytes().size(), 4, std::string("\xFF\xFF\xFF\x7F", 4));
  // A negative count once made the records' bytes be read as settings.
  std::string negativeCount = good;
  negativeCount.replace(head.Bytes().size(), 4, std::string("\xFD\xFF\xFF\xFF", 4));
  auto stored = [&](auto change) {
    GallerySettings t = s;
    change(t);
    ArchiveWriter w;
    StoreProject(t, dir.path(), w);
    return w.Bytes();
  };

  std::vector<std::pair<std::string, std::string>> rows = {
      {"", "ends early"},
      {"hello, this is not a gallery at all\n", "not a Folioweave project file"},
      // Starts that no project has: said as such, with no version made of the bytes.
      {std::string("\x00\x00\x00\x00\x04\x00\x00\x00", 8), " is not a Folioweave project file."},
      {std::string("\xFF\xD8\xFF\xE0\x00\x10JFIF", 10), " is not a Folioweave project file."},
      {hugeCount, "image count is larger"},
      {negativeCount, "image count is negative"},
      {stored([](GallerySettings& t) { t.m_nCaptionLocation = 1781424389; }), "holds 1781424389"},
      {stored([](GallerySettings& t) { t.m_bUseWidth = -40000; }), "holds -40000"},
      {stored([](GallerySettings& t) { t.m_nThumbFormat = 32768; }), "holds 32768"},
  };
  // Every truncation of a good file fails cleanly.
  for (std::size_t cut = 0; cut < good.size(); cut += 7) rows.push_back({good.substr(0, cut), ""});

  for (const auto& [bytes, reason] : rows) {
    test::WriteFile(dir / "bad.fwd", bytes);
    CFolioweaveDoc doc;
    doc.m_strTitle = "Before";
    doc.m_images = {{"keep.jpg", "", ""}};
    doc.m_strProjectDir = "/before/";
    doc.m_bImagesMoved = 1;
    ScriptedQuestions q;
    std::string err;
    EXPECT_FALSE(doc.OnOpenDocument(dir / "bad.fwd", q, &err)) << bytes.size();
    EXPECT_NE(err.find(dir / "bad.fwd"), std::string::npos) << err;
    EXPECT_NE(err.find(reason), std::string::npos) << err;
    EXPECT_EQ(doc.m_strTitle, "Before");
    EXPECT_EQ(doc.m_images, (ImageList{{"keep.jpg", "", ""}}));
    EXPECT_EQ(doc.m_strProjectDir, "/before/");
    EXPECT_EQ(doc.m_bImagesMoved, 1);
    EXPECT_TRUE(q.m_asked.empty());
  }
  CFolioweaveDoc doc;
  ScriptedQuestions q;
  std::string err;
  EXPECT_FALSE(doc.OnOpenDocument(dir / "missing.fwd", q, &err));
  EXPECT_NE(err.find("missing.fwd"), std::string::npos);
}

// A NUL would shorten the name the system is handed (a suffix "\0" with a folder of ../../.ssh/ and
// an image authorized_keys.jpg once wrote ~/.ssh/authorized_keys), so each field that names a file
// makes the project damaged when it holds one; a text that only goes into the pages does not.
TEST(ProjectFile, NulInAFileNameIsADamagedFile) {
  test::TempDir dir;
  GallerySettings s;
  s.m_strThumbDir = "/x/thumbs/";
  s.m_strImageDir = "/x/photos/";
  s.m_strThumbSuffix = "_";
  s.m_images = {{"authorized_keys.jpg", "caption", "group"}};
  s.m_strBackgroundImage = "/x/bg.jpg";
  s.m_strHeadingImage = "/x/hd.jpg";
  s.m_strTitle = "title";
  ArchiveWriter ar;
  StoreProject(s, "/p/", ar);
  const std::string good = ar.Bytes();
  // The stream with one stored string replaced by another of the same length.
  auto with = [&](const std::string& from, const std::string& to) {
    ArchiveWriter a, b;
    a.WriteString(from);
    b.WriteString(to);
    std::string bytes = good;
    const std::size_t at = bytes.find(a.Bytes());
    EXPECT_NE(at, std::string::npos) << from;
    EXPECT_EQ(bytes.find(a.Bytes(), at + 1), std::string::npos) << from;
    if (at != std::string::npos) bytes.replace(at, a.Bytes().size(), b.Bytes());
    return bytes;
  };
  using namespace std::string_literals;
  struct Row {
    std::string m_strFrom;
    std::string m_strTo;
    bool m_bLoads;
  } rows[] = {
      {"/x/thumbs/", "/x/\0humbs/"s, false},                    // thumbnail folder
      {"/x/photos/", "/x/photos\0"s, false},                    // image folder
      {"../x/thumbs/", "../\0/thumbs/"s, false},                // thumbnail folder beside the project
      {"../x/photos/", "../../.ssh/\0"s, false},                // image folder beside the project
      {"_", "\0"s, false},                                      // suffix
      {"authorized_keys.jpg", "authorized_keys\0jpg"s, false},  // image
      {"/x/bg.jpg", "/x/bg\0jpg"s, false},                      // background image
      {"/x/hd.jpg", "\0x/hd.jpg"s, false},                      // heading image
      {"caption", "cap\0ion"s, true},                           // texts for the pages only
      {"group", "gr\0up"s, true},
      {"title", "\0itle"s, true},
  };
  for (const Row& row : rows) {
    test::WriteFile(dir / "stranger.fwd", with(row.m_strFrom, row.m_strTo));
    CFolioweaveDoc doc;
    doc.m_strTitle = "Before";
    ScriptedQuestions q;
    std::string err;
    EXPECT_EQ(doc.OnOpenDocument(dir / "stranger.fwd", q, &err), row.m_bLoads) << row.m_strFrom;
    if (!row.m_bLoads) {
      EXPECT_EQ(err,
                "Cannot read project file " + dir / "stranger.fwd" +
                    ": it is not a Folioweave project file or it is damaged (a file name holds a NUL byte).");
      EXPECT_EQ(doc.m_strTitle, "Before");
    }
  }
}

// Files of many tiny records: refused before they take more than a few times their size.
TEST(ProjectFile, ImageListMemoryIsBoundedByTheFileSize) {
  auto stream = [](int count, const std::string& path) {
    GallerySettings s;
    s.m_images.assign(static_cast<std::size_t>(count), ImageEntry{path, "", ""});
    ArchiveWriter ar;
    StoreProject(s, "/p/", ar);
    return ar.Bytes();
  };
  struct Row {
    int m_nCount;
    std::string m_strPath;
    bool m_bLoads;
  } rows[] = {
      {1000000, "", false},            // 3 bytes a record, some hundred bytes of memory each
      {200000, "IMG_0001.JPG", true},  // a (very) large real gallery
      {150000, "a.jpg", true},         // short real names
      {100000, std::string(40, 'x') + ".jpg", true},
  };
  for (const Row& row : rows) {
    const std::string bytes = stream(row.m_nCount, row.m_strPath);
    ArchiveReader ar(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    ProjectFileData data;
    std::string why;
    EXPECT_EQ(ParseProject(ar, &data, &why), row.m_bLoads) << row.m_nCount << " " << why;
    if (!row.m_bLoads) {
      EXPECT_NE(why.find("larger than such a file can hold"), std::string::npos) << why;
    }
  }
}

TEST(ProjectFile, ChoicesAPersonCouldHaveSetStillLoad) {
  GallerySettings s;
  s.m_nCaptionLocation = 7;  // out of range, but a value an older command line stored
  s.m_bUseWidth = -1;
  s.m_nThumbFormat = 32767;
  ArchiveWriter w;
  StoreProject(s, "/p/", w);
  ArchiveReader ar(reinterpret_cast<const uint8_t*>(w.Bytes().data()), w.Bytes().size());
  ProjectFileData data;
  std::string why;
  ASSERT_TRUE(ParseProject(ar, &data, &why)) << why;
  EXPECT_EQ(data.m_settings.m_nCaptionLocation, 7);
}

TEST(ProjectFile, FailedSaveKeepsThePreviousFile) {
  test::TempDir dir;
  test::WriteFile(dir / "ro/g.fwd", "previous");
  CFolioweaveDoc doc;
  std::string err;
  EXPECT_FALSE(doc.OnSaveDocument(dir / "nodir/g.fwd", &err));
  EXPECT_NE(err.find("nodir/g.fwd"), std::string::npos);
  if (geteuid() != 0) {  // root writes into read-only directories anyway
    ::chmod((dir / "ro").c_str(), 0555);
    EXPECT_FALSE(doc.OnSaveDocument(dir / "ro/g.fwd", &err));
    ::chmod((dir / "ro").c_str(), 0755);
  }
  EXPECT_EQ(test::ReadFile(dir / "ro/g.fwd"), "previous");
  bool applied = false;
  doc.m_applyChanges = [&] { applied = true; };
  EXPECT_TRUE(doc.OnSaveDocument(dir / "ro/g.fwd", &err)) << err;
  EXPECT_TRUE(applied);
  EXPECT_NE(test::ReadFile(dir / "ro/g.fwd"), "previous");
}

// A link planted in a downloaded folder (gallery.fwd -> ~/.bashrc, or to a name that does not exist
// yet) would have a project written into a file of someone else's choosing: only a link to a
// project file is saved through, and any other is refused with the file it points to unchanged.
TEST(ProjectFile, SaveThroughALinkOnlyToAProjectFile) {
  test::TempDir dir;
  test::WriteFile(dir / "bashrc", "my shell settings\n");
  ASSERT_EQ(::symlink((dir / "bashrc").c_str(), (dir / "planted.fwd").c_str()), 0);
  ASSERT_EQ(::symlink((dir / "autostart/evil.desktop").c_str(), (dir / "dangling.fwd").c_str()), 0);
  ::mkdir((dir / "autostart").c_str(), 0755);
  CFolioweaveDoc doc;
  doc.m_strTitle = "Trip";
  bool applied = false;
  doc.m_applyChanges = [&] { applied = true; };
  for (const char* name : {"planted.fwd", "dangling.fwd"}) {
    std::string err;
    EXPECT_FALSE(doc.OnSaveDocument(dir / name, &err)) << name;
    EXPECT_EQ(err, "Cannot save project file " + dir / name +
                       ": it is a symbolic link to something that is not a Folioweave project file.");
    struct stat st;
    ASSERT_EQ(::lstat((dir / name).c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode)) << name;  // the link itself is left as it was, too
  }
  EXPECT_FALSE(applied);  // the edits still pending stay where they are
  EXPECT_EQ(test::ReadFile(dir / "bashrc"), "my shell settings\n");
  EXPECT_FALSE(test::FileExists(dir / "autostart/evil.desktop"));
}

TEST(ProjectFile, SaveKeepsTheFileModeAndWritesThroughALink) {
  test::TempDir dir;
  CFolioweaveDoc doc;
  std::string err;
  ASSERT_TRUE(doc.OnSaveDocument(dir / "real.fwd", &err)) << err;
  ::chmod((dir / "real.fwd").c_str(), 0600);
  ASSERT_EQ(::symlink((dir / "real.fwd").c_str(), (dir / "link.fwd").c_str()), 0);
  doc.m_strTitle = "Through the link";
  ASSERT_TRUE(doc.OnSaveDocument(dir / "link.fwd", &err)) << err;
  struct stat st;
  ASSERT_EQ(::lstat((dir / "link.fwd").c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
  ASSERT_EQ(::stat((dir / "real.fwd").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  CFolioweaveDoc back;
  ScriptedQuestions q;
  ASSERT_TRUE(back.OnOpenDocument(dir / "real.fwd", q, &err)) << err;
  EXPECT_EQ(back.m_strTitle, "Through the link");
}

}  // namespace
}  // namespace fw
