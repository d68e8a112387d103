#include "base/file_stamp.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "test_support.h"

namespace fw {
namespace {

// A look from the folder's handle finds what a look at the whole path finds, for every kind of thing
// at the path, and for paths that are not below the folder.
TEST(FolderLooker, FindsWhatALookAtTheWholePathFinds) {
  test::TempDir dir;
  const std::string folder = dir / "thumbs";
  test::WriteFile(dir / "thumbs/a.jpg", "abc");
  test::WriteFile(dir / "thumbs/sub/b.jpg", "de");
  test::WriteFile(dir / "outside.jpg", "f");
  ASSERT_EQ(::symlink((dir / "thumbs/a.jpg").c_str(), (dir / "thumbs/link.jpg").c_str()), 0);
  ASSERT_EQ(::symlink((dir / "nowhere").c_str(), (dir / "thumbs/dangling.jpg").c_str()), 0);
  const char* paths[] = {"thumbs/a.jpg",  "thumbs/sub/b.jpg", "thumbs/sub",         "thumbs/link.jpg",
                         "thumbs/dangling.jpg", "thumbs/none.jpg", "thumbs/sub/../a.jpg", "outside.jpg",
                         "thumbs"};
  for (const std::string& spelled : {folder, folder + "/"}) {
    const FolderLooker looker(spelled);
    for (const char* path : paths) {
      for (bool follow : {false, true}) {
        const PathFacts whole = LookAt(dir / path, follow);
        const PathFacts found = looker.LookAt(dir / path, follow);
        EXPECT_EQ(found.m_kind, whole.m_kind) << path << follow;
        EXPECT_EQ(found.m_nDevice, whole.m_nDevice) << path << follow;
        EXPECT_EQ(found.m_stamp, whole.m_stamp) << path << follow;
        EXPECT_EQ(found.m_identity, whole.m_identity) << path << follow;
      }
    }
  }
  EXPECT_EQ(LookAt(dir / "thumbs/link.jpg", false).m_kind, PathFacts::Kind::kLink);
  EXPECT_EQ(LookAt(dir / "thumbs/link.jpg", true).m_kind, PathFacts::Kind::kRegular);
  EXPECT_EQ(LookAt(dir / "thumbs/dangling.jpg", true).m_kind, PathFacts::Kind::kNothing);
  EXPECT_EQ(LookAt(dir / "thumbs/sub", false).m_kind, PathFacts::Kind::kFolder);
  EXPECT_EQ(LookAt(dir / "thumbs/a.jpg", false).m_stamp.m_nSize, 3);
}

// The identity is the inode and the change time, to the nanosecond, which the stamp does not hold.
TEST(FileIdentity, IsTheInodeAndTheChangeTime) {
  test::TempDir dir;
  const std::string path = dir / "a.jpg";
  test::WriteFile(path, "abc");
  struct stat st {};
  ASSERT_EQ(::lstat(path.c_str(), &st), 0);
  const PathFacts facts = LookAt(path, false);
  EXPECT_EQ(facts.m_identity.m_nInode, static_cast<std::uint64_t>(st.st_ino));
  EXPECT_EQ(facts.m_identity.m_nChangedNs, static_cast<std::int64_t>(st.st_ctim.tv_sec) * 1000000000 + st.st_ctim.tv_nsec);
  EXPECT_EQ(facts.m_stamp.m_nModifiedNs, static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec);
  FileStamp stamp;
  FileIdentity identity;
  ASSERT_TRUE(InspectRegularFile(path, false, &stamp, &identity));
  EXPECT_EQ(stamp, facts.m_stamp);
  EXPECT_EQ(identity, facts.m_identity);
  EXPECT_FALSE(InspectRegularFile(dir.path(), false, &stamp, &identity));  // a folder
}

}  // namespace
}  // namespace fw
