#include "base/file_system.h"

#include <gtest/gtest.h>

#include "test_support.h"

namespace fw {
namespace {

TEST(ImageFileExists, GluesRelativePathToDirectoryAsItStands) {
  test::TempDir dir;
  test::WriteFile(dir / "Photosa.jpg", "x");
  test::WriteFile(dir / "Photos/b.jpg", "x");
  std::string photos = dir / "Photos";  // no final separator
  EXPECT_TRUE(ImageFileExists("a.jpg", photos));
  EXPECT_FALSE(ImageFileExists("b.jpg", photos));
  EXPECT_TRUE(ImageFileExists("b.jpg", photos + "/"));
  EXPECT_TRUE(ImageFileExists("Photos\\b.jpg", dir.path()));        // stored Windows separators
  EXPECT_TRUE(ImageFileExists(dir / "Photos/b.jpg", "/nowhere/"));  // absolute ignores the directory
  EXPECT_FALSE(ImageFileExists("Photos", dir.path()));              // a directory is not an image
}

TEST(CreateDirectoryPath, CreatesEachLevelWhicheverSeparatorIsStored) {
  test::TempDir dir;
  CreateDirectoryPath(dir.path(), "trip\\x\\");
  CreateDirectoryPath(dir.path(), "a/b/c/");
  CreateDirectoryPath(dir.path(), "");
  EXPECT_TRUE(test::FileExists(dir / "trip/x"));
  EXPECT_TRUE(test::FileExists(dir / "a/b/c"));
  CreateDirectoryPath(dir.path(), "trip\\x\\");  // existing directories are no failure
  EXPECT_TRUE(test::FileExists(dir / "trip/x"));
}

TEST(ListFilesMatching, MatchesExtensionIgnoringCaseSortedByName) {
  test::TempDir dir;
  for (const char* name : {"c.jpg", "b.bmp", "A.BMP", "d.jpeg", "e.JPG", "x.bmp.txt"})
    test::WriteFile(dir / name, "x");
  test::WriteFile(dir / "sub.bmp/inner", "x");  // a directory named like an image
  EXPECT_EQ(ListFilesMatching(dir.path(), ".bmp"), (std::vector<std::string>{"A.BMP", "b.bmp"}));
  EXPECT_EQ(ListFilesMatching(dir.path(), ".jpg"), (std::vector<std::string>{"c.jpg", "e.JPG"}));
  EXPECT_TRUE(ListFilesMatching(dir / "missing/", ".jpg").empty());
}

}  // namespace
}  // namespace fw
