/*
 * Checks the path functions that the document code uses, first as plain text and then against real
 * files. The table tests split paths and convert between absolute and relative ones, for both
 * Windows and Unix forms. The later tests each build a temporary directory and check file lookup,
 * directory creation and listing by extension there. A thread through all of them is that stored
 * paths may carry either separator, whatever the platform.
 */
#include "document/paths.h"

#include <gtest/gtest.h>

#include "test_support.h"

namespace fw {
namespace {

// A drive is split off even when no separator follows it: "D:file" gives "D:", an empty directory
// and "file". Parts that are absent come back as empty strings.
TEST(SplitPath, SplitsDriveDirectoryBaseAndExtension) {
  struct Row {
    const char* path;
    const char* drive;
    const char* dir;
    const char* base;
    const char* ext;
  } rows[] = {
      {"D:\\Web\\trip\\beach.jpg", "D:", "\\Web\\trip\\", "beach", ".jpg"},
      {"/home/u/photos/beach.jpg", "", "/home/u/photos/", "beach", ".jpg"},
      {"photos/a.b.bmp", "", "photos/", "a.b", ".bmp"},  // last dot wins
      {"mixed\\sep/x", "", "mixed\\sep/", "x", ""},      // either separator, no extension
      {"D:file", "D:", "", "file", ""},
      {"dir.d/name", "", "dir.d/", "name", ""},  // a dot in the directory is no extension
      {"", "", "", "", ""},
  };
  for (const Row& r : rows) {
    PathParts p = SplitPath(r.path);
    EXPECT_EQ(p.m_strDrive, r.drive) << r.path;
    EXPECT_EQ(p.m_strDir, r.dir) << r.path;
    EXPECT_EQ(p.m_strBase, r.base) << r.path;
    EXPECT_EQ(p.m_strExt, r.ext) << r.path;
  }
}

TEST(SkipCommonDirs, PassesOverSharedLeadingDirectoriesIgnoringCase) {
  struct Row {
    const char* path;
    const char* base;
    const char* rest;  // what is left of the path
  } rows[] = {
      {"d:\\WEB\\photos\\a.jpg", "D:\\Web\\", "photos\\a.jpg"},
      {"D:\\Website\\a.jpg", "D:\\Web\\", "Website\\a.jpg"},  // shares only D:\ .
      {"D:\\Web\\a.jpg", "D:\\Web", "Web\\a.jpg"},            // a last component without separator is kept
      {"D:\\Web/a.jpg", "D:\\Web\\", "Web/a.jpg"},            // "\" and "/" differ
      {"/home/U/x/a.jpg", "/home/u/", "x/a.jpg"},
      {"E:\\pics\\a.jpg", "D:\\Web\\", "E:\\pics\\a.jpg"},
  };
  for (const Row& r : rows) {
    std::string path = r.path, base = r.base;
    std::size_t p = 0, b = 0;
    // Only whole components count as shared. "D:\Website\" and "D:\Web\" agree in six characters,
    // but the position goes back to 3, just after "D:\".
    SkipCommonDirs(path, p, base, b);
    EXPECT_EQ(path.substr(p), r.rest) << r.path << " against " << r.base;
  }
}

// The result is meant to be appended to the base, so a path equal to the base gives an empty
// string. Where no climb can lead to the target, as with another drive or a web address, the path
// comes back unchanged.
TEST(MakeRelativePath, ClimbsWithDotDotSlash) {
  struct Row {
    const char* path;
    const char* base;
    const char* expected;
  } rows[] = {
      {"D:\\Web\\photos\\", "D:\\Web\\", "photos\\"},
      {"D:\\Web\\", "D:\\Web\\", ""},
      {"D:\\Other\\thumbs\\", "D:\\Web\\", "../Other\\thumbs\\"},
      {"D:\\Other\\thumbs\\", "D:\\Web\\sub\\", "../../Other\\thumbs\\"},
      {"E:\\pics\\", "D:\\Web\\", "E:\\pics\\"},  // another drive stays absolute
      {"/srv/web/photos/", "/srv/web/", "photos/"},
      {"/srv/other/x.jpg", "/srv/web/thumbs/", "../../other/x.jpg"},
      {"/srv/web/", "", "/srv/web/"},  // empty base: unchanged
      {"http://example.org/index.html", "/srv/web/", "http://example.org/index.html"},  // a web address
  };
  for (const Row& r : rows)
    EXPECT_EQ(MakeRelativePath(r.path, r.base), r.expected) << r.path << " from " << r.base;
}

// Absolute stored paths ignore the base, and an empty stored path gives the base itself. Climbing
// stops at the drive or the leading "/", so the result keeps its root however many climbs are
// stored.
TEST(ResolveRelativePath, UndoesMakeRelativePathAndStopsAtTheRoot) {
  struct Row {
    const char* base;
    const char* stored;
    const char* expected;
  } rows[] = {
      {"E:\\Site\\", "photos\\", "E:\\Site\\photos\\"},
      {"E:\\Site\\", "", "E:\\Site\\"},
      {"E:\\Site\\", "..\\shared\\", "E:\\shared\\"},
      {"E:\\Site\\", "..\\..\\x\\", "E:\\x\\"},  // more climbs than directories
      {"E:\\Site\\", "D:\\abs\\", "D:\\abs\\"},
      {"/srv/site/", "../shared/", "/srv/shared/"},
      {"/srv/site/", "../../../x/", "/x/"},
      {"/srv/site/", "/abs/", "/abs/"},
      {"", "photos/", "photos/"},
  };
  for (const Row& r : rows)
    EXPECT_EQ(ResolveRelativePath(r.base, r.stored), r.expected) << r.base << " + " << r.stored;
}

TEST(ImageFileExists, GluesRelativePathToDirectoryAsItStands) {
  test::TempDir dir;
  // Named so that "Photos" and "a.jpg" joined without a separator hit this file, while "b.jpg" is
  // found only inside the directory.
  test::WriteFile(dir / "Photosa.jpg", "x");
  test::WriteFile(dir / "Photos/b.jpg", "x");
  std::string photos = dir / "Photos";  // no final separator
  // No separator is supplied between the two, so a caller must pass a directory that ends in one
  // to look inside it.
  EXPECT_TRUE(ImageFileExists("a.jpg", photos));
  EXPECT_FALSE(ImageFileExists("b.jpg", photos));
  EXPECT_TRUE(ImageFileExists("b.jpg", photos + "/"));
  EXPECT_TRUE(ImageFileExists("Photos\\b.jpg", dir.path()));        // stored Windows separators
  EXPECT_TRUE(ImageFileExists(dir / "Photos/b.jpg", "/nowhere/"));  // absolute ignores the directory
  // The path does exist, so this shows that existence alone is not enough.
  EXPECT_FALSE(ImageFileExists("Photos", dir.path()));              // a directory is not an image
}

TEST(CreateDirectoryPath, CreatesEachLevelWhicheverSeparatorIsStored) {
  test::TempDir dir;
  // On Unix a backslash is an ordinary character in a name. Without conversion this would make one
  // directory called "trip\x\" instead of two levels, and the check for "trip/x" below would fail.
  CreateDirectoryPath(dir.path(), "trip\\x\\");
  CreateDirectoryPath(dir.path(), "a/b/c/");
  // An empty relative path is accepted and needs nothing created.
  CreateDirectoryPath(dir.path(), "");
  EXPECT_TRUE(test::FileExists(dir / "trip/x"));
  EXPECT_TRUE(test::FileExists(dir / "a/b/c"));
  CreateDirectoryPath(dir.path(), "trip\\x\\");  // existing directories are no failure
  EXPECT_TRUE(test::FileExists(dir / "trip/x"));
}

TEST(ListFilesMatching, MatchesExtensionIgnoringCaseSortedByName) {
  test::TempDir dir;
  // "x.bmp.txt" contains ".bmp" but does not end in it, so a search anywhere in the name would
  // wrongly list it.
  for (const char* name : {"c.jpg", "b.bmp", "A.BMP", "d.jpeg", "e.JPG", "x.bmp.txt"})
    test::WriteFile(dir / name, "x");
  // Writing a file inside creates "sub.bmp" as a directory, which must stay out of the list of
  // files.
  test::WriteFile(dir / "sub.bmp/inner", "x");  // a directory named like an image
  EXPECT_EQ(ListFilesMatching(dir.path(), ".bmp"), (std::vector<std::string>{"A.BMP", "b.bmp"}));
  // The extension must match in full, so "d.jpeg" is not found by ".jpg".
  EXPECT_EQ(ListFilesMatching(dir.path(), ".jpg"), (std::vector<std::string>{"c.jpg", "e.JPG"}));
  // A directory that does not exist gives an empty list, the same as one without matches.
  EXPECT_TRUE(ListFilesMatching(dir / "missing/", ".jpg").empty());
}

}  // namespace
}  // namespace fw
