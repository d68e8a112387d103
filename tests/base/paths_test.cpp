#include "base/paths.h"

#include <gtest/gtest.h>

namespace fw {
namespace {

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
    // The four parts joined in order give the path back: the directory keeps its leading and final
    // separator, and the extension keeps its dot.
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
    // Both positions start at the beginning of their strings, and the call moves them forward. For
    // "d:\WEB\photos\a.jpg" against "D:\Web\" the first ends at 7, just after the shared
    // "d:\WEB\".
    std::size_t p = 0, b = 0;
    SkipCommonDirs(path, p, base, b);
    EXPECT_EQ(path.substr(p), r.rest) << r.path << " against " << r.base;
  }
}

// Each base directory left after the shared part costs one "../". From "D:\Web\sub\" to
// "D:\Other\thumbs\" only "D:\" is shared, so Web and sub give two climbs. The climbs use "/" even
// when the rest keeps its backslashes.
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

// Climbs are accepted with either separator. From "/srv/site/" the path "../../../x/" uses two
// climbs to leave site and srv; the third has nothing left to remove, so the result is "/x/".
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

TEST(WithTrailingSeparator, AppendsOneSeparator) {
  EXPECT_EQ(WithTrailingSeparator("/a/b"), "/a/b/");
  EXPECT_EQ(WithTrailingSeparator("/a/b/"), "/a/b/");
  EXPECT_EQ(WithTrailingSeparator("C:\\web\\"), "C:\\web\\");
  EXPECT_EQ(WithTrailingSeparator(""), "/");
}

TEST(TypedPathPieces, AsTheStandardLibrarySpellsThem) {
  struct Row {
    const char* path;
    const char* parent;
    const char* folder;
    const char* normal;
  } rows[] = {
      {"/a/b/c.jpg", "/a/b", "b", "/a/b/c.jpg"},
      {"/a/b/", "/a/b", "b", "/a/b/"},
      {"/a/./b/../c.jpg", "/a/./b/..", "..", "/a/c.jpg"},
      {"/c.jpg", "/", "", "/c.jpg"},
      {"/x//y/", "/x//y", "y", "/x/y/"},
      {"/a\\b/c.jpg", "/a\\b", "a\\b", "/a\\b/c.jpg"},  // a backslash is part of a name
      {"c.jpg", "", "", "c.jpg"},
  };
  for (const Row& r : rows) {
    EXPECT_EQ(ParentPath(r.path), r.parent) << r.path;
    EXPECT_EQ(ParentFolderName(r.path), r.folder) << r.path;
    EXPECT_EQ(LexicallyNormal(r.path), r.normal) << r.path;
  }
}

}  // namespace
}  // namespace fw
