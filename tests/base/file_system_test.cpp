#include "base/file_system.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <thread>

#include "test_support.h"

namespace fw {
namespace {

TEST(BaseTypedAbsolutePath, ResolvesARelativePathByNameAndLeavesAnAbsoluteOne) {
  const std::string cwd = std::filesystem::current_path().string();
  const std::string parent = std::filesystem::current_path().parent_path().string();
  struct Case {
    std::string typed, expected;
    const char* why;
  } cases[] = {
      {"a/./b.fwd", cwd + "/a/b.fwd", "a . piece goes"},
      {"../x.fwd", parent + "/x.fwd", "a .. piece climbs by name"},
      {"a\\b.fwd", cwd + "/a\\b.fwd", "no separator is converted"},
      {"/p/../q.fwd", "/p/../q.fwd", "an absolute path stands as typed"},
  };
  for (const Case& c : cases) EXPECT_EQ(TypedAbsolutePath(c.typed), c.expected) << c.why;
}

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

// Runs call on a thread; a call still blocked after the time-out fails the test, and the FIFO's
// other end is opened to let the thread go.
template <typename Call>
void WithinTimeOut(const std::string& fifo, Call call) {
  auto done = std::async(std::launch::async, call);
  if (done.wait_for(std::chrono::seconds(10)) == std::future_status::ready) return;
  ADD_FAILURE() << "blocked on " << fifo;
  int fd = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
  done.wait();
  if (fd >= 0) ::close(fd);
}

// "\\" is a separator in a project written on Windows and part of a name on this platform: a piece
// that exists as spelled keeps it.
TEST(SlashedPath, ABackslashStaysWhereItIsPartOfAName) {
  test::TempDir dir;
  test::WriteFile(dir / "back\\slash.jpg", "x");
  test::WriteFile(dir / "photos/beach.jpg", "x");
  test::WriteFile(dir / "my\\pics/a.jpg", "x");
  struct Row {
    std::string m_strPath;
    std::string m_strSlashed;
  } rows[] = {
      {dir / "back\\slash.jpg", dir / "back\\slash.jpg"},
      {dir / "photos\\beach.jpg", dir / "photos/beach.jpg"},
      {dir / "my\\pics/a.jpg", dir / "my\\pics/a.jpg"},
      {dir / "my\\pics\\a.jpg", dir / "my/pics/a.jpg"},  // no "my\\pics\\a.jpg" as spelled
      {dir / "my\\pics/new\\b.jpg", dir / "my\\pics/new/b.jpg"},
      {"no\\such\\file", "no/such/file"},
      {"plain/path", "plain/path"},
  };
  for (const Row& row : rows) EXPECT_EQ(SlashedPath(row.m_strPath), row.m_strSlashed) << row.m_strPath;
  EXPECT_TRUE(ImageFileExists("back\\slash.jpg", dir.path()));
  EXPECT_TRUE(ImageFileExists("photos\\beach.jpg", dir.path()));
  EXPECT_EQ(test::ReadFile(NativePath(dir / "back\\slash.jpg")), "x");
}

TEST(RegularFilesOnly, AFifoNamedLikeAnImageIsNoImageAndNeverBlocks) {
  test::TempDir dir;
  const std::string fifo = dir / "x.jpg";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
  test::WriteFile(dir / "y.jpg", "x");
  WithinTimeOut(fifo, [&] {
    EXPECT_FALSE(ImageFileExists("x.jpg", dir.path()));
    EXPECT_FALSE(IsRegularFile(fifo));
    std::FILE* file = OpenFileForReading(fifo);
    EXPECT_EQ(file, nullptr);
    if (file) std::fclose(file);
    auto stream = OpenInputFile(fifo);
    EXPECT_FALSE(stream && stream->is_open());
    EXPECT_EQ(ListFilesMatching(dir.path(), ".jpg"), (std::vector<std::string>{"y.jpg"}));
  });
  std::FILE* file = OpenFileForReading(dir / "y.jpg");
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(std::fgetc(file), 'x');
  std::fclose(file);
}

TEST(RegularFilesOnly, AFileThatCannotBeReadStillExists) {
  test::TempDir dir;
  test::WriteFile(dir / "locked.jpg", "x");
  ::chmod((dir / "locked.jpg").c_str(), 0);
  EXPECT_TRUE(ImageFileExists("locked.jpg", dir.path()));  // so that the build reports it
  EXPECT_FALSE(ImageFileExists("gone.jpg", dir.path()));
}

mode_t ModeOf(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

// The umask as the kernel reports it, read without setting it.
std::string UmaskLine() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("Umask:", 0) == 0) return line;
  }
  return "";
}

TEST(WriteFileAtomically, NewFilesGetTheUmaskAndTheUmaskIsNeverChanged) {
  test::TempDir dir;
  const mode_t previous = ::umask(027);
  const std::string before = UmaskLine();
  if (before.empty()) GTEST_SKIP() << "the kernel does not report the umask";
  std::atomic<bool> stop{false};
  std::atomic<int> changed{0};
  std::thread watcher([&] {
    while (!stop.load()) {
      if (UmaskLine() != before) ++changed;
    }
  });
  std::string why;
  // The old way flipped it for a moment on every new file: enough files make the watcher see it.
  for (int i = 0; i < 3000 && changed.load() == 0; ++i)
    ASSERT_TRUE(WriteFileAtomically(dir / ("f" + std::to_string(i)), "x", &why, WriteSync::kNoSync)) << why;
  stop.store(true);
  watcher.join();
  ::umask(previous);
  EXPECT_EQ(changed.load(), 0);
  EXPECT_EQ(ModeOf(dir / "f0"), 0640u);
  ::chmod((dir / "f0").c_str(), 0604);
  ASSERT_TRUE(WriteFileAtomically(dir / "f0", "y", &why)) << why;
  EXPECT_EQ(ModeOf(dir / "f0"), 0604u);  // an existing file keeps its mode
  EXPECT_EQ(test::ReadFile(dir / "f0"), "y");
}

TEST(WriteFileAtomically, FailuresSayWhyAndLeaveNoTemporaryFile) {
  test::TempDir dir;
  const std::string longest(255, 'n');  // as long as a name may be: its temporary name must fit too
  std::string why;
  EXPECT_TRUE(WriteFileAtomically(dir / longest, "x", &why, WriteSync::kNoSync)) << why;
  ::mkdir((dir / "taken").c_str(), 0755);
  struct Row {
    std::string m_strPath;
    std::string m_strReason;
  } rows[] = {
      {dir / "taken", "Is a directory"},
      {dir / (longest + "x"), "File name too long"},
      {dir / "missing/a", "No such file or directory"},
  };
  for (const Row& row : rows) {
    why.clear();
    EXPECT_FALSE(WriteFileAtomically(row.m_strPath, "x", &why, WriteSync::kNoSync)) << row.m_strPath;
    EXPECT_EQ(why, row.m_strReason);
  }
  EXPECT_EQ(ListFilesMatching(dir.path(), ""), (std::vector<std::string>{longest}));
}

// Every name in a folder, hidden ones and links included, sorted.
std::vector<std::string> Entries(const std::string& dir) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

bool IsLink(const std::string& path) {
  struct stat st;
  return ::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

TEST(WriteFileBelow, NeverWritesThroughALink) {
  test::TempDir dir;
  const std::string root = dir / "thumbs/";
  const std::string home = dir / "home/";
  ::mkdir(root.c_str(), 0755);
  ::mkdir(home.c_str(), 0755);
  test::WriteFile(home + "notes.txt", "mine");
  ::symlink((home + "notes.txt").c_str(), (root + "a_th.jpg").c_str());  // a planted link at a file's name
  ::symlink((home + "gone").c_str(), (root + "dangling.html").c_str());
  ::symlink(home.c_str(), (root + "sub").c_str());  // a linked folder below the root
  ::mkdir((root + "real").c_str(), 0755);
  ::symlink(home.c_str(), (root + "real/deeper").c_str());
  ::symlink(root.c_str(), (dir / "linked-root").c_str());  // the root itself may be reached by a link
  struct Row {
    std::string m_strRoot;
    std::string m_strPath;
    std::string m_strReason;  // empty: written, as a regular file
  } rows[] = {
      {root, root + "a_th.jpg", ""},  // the link itself is replaced
      {root, root + "dangling.html", ""},
      {root, root + "sub/a_th.jpg", "the folder " + root + "sub is a symbolic link"},
      {root, root + "sub\\b_th.jpg", "the folder " + root + "sub is a symbolic link"},
      {root, root + "real/deeper/c_th.jpg", "the folder " + root + "real/deeper is a symbolic link"},
      {root, root + "../home/notes.txt", "it lies outside the folder " + root},
      {root, root + "real/../../home/notes.txt", "it lies outside the folder " + root},
      {root, home + "notes.txt", "it lies outside the folder " + root},
      {dir / "linked-root/", dir / "linked-root/real/d.html", ""},
  };
  for (const Row& row : rows) {
    std::string why;
    const bool ok = WriteFileBelow(row.m_strRoot, row.m_strPath, "page", &why);
    EXPECT_EQ(ok, row.m_strReason.empty()) << row.m_strPath;
    if (ok) {
      EXPECT_FALSE(IsLink(NativePath(row.m_strPath))) << row.m_strPath;
      EXPECT_EQ(test::ReadFile(NativePath(row.m_strPath)), "page");
    } else {
      EXPECT_EQ(why.substr(0, row.m_strReason.size()), row.m_strReason) << why;
    }
  }
  EXPECT_EQ(test::ReadFile(home + "notes.txt"), "mine");
  EXPECT_EQ(Entries(home), std::vector<std::string>{"notes.txt"});
  EXPECT_EQ(Entries(root), (std::vector<std::string>{"a_th.jpg", "dangling.html", "real", "sub"}));
  EXPECT_EQ(Entries(root + "real"), (std::vector<std::string>{"d.html", "deeper"}));
}

TEST(CreateDirectoryPath, BelowTheRootNoLevelIsALink) {
  test::TempDir dir;
  const std::string root = dir / "thumbs/";
  ::mkdir(root.c_str(), 0755);
  ::mkdir((dir / "home").c_str(), 0755);
  ::symlink((dir / "home").c_str(), (root + "sub").c_str());
  CreateDirectoryPath(root, "sub/deeper/");
  CreateDirectoryPath(root, "ok/../../escaped/");
  CreateDirectoryPath(root, "ok\\fine/");
  EXPECT_TRUE(Entries(dir / "home").empty());
  EXPECT_TRUE(IsLink(root + "sub"));
  EXPECT_EQ(Entries(dir.path()), (std::vector<std::string>{"home", "thumbs"}));
  EXPECT_TRUE(test::FileExists(root + "ok/fine"));
}

// A writer killed at any moment leaves no file but the target; a temporary file at the target's
// fixed temporary name that no live writer holds is removed by the next write of that target, and
// nothing else is.
TEST(WriteFileAtomically, KilledWritersLeaveNothingBehind) {
  test::TempDir dir;
  const std::string big(1 << 20, 'x');
  for (int round = 0; round < 20; ++round) {
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      std::string why;
      for (int i = 0;; ++i) {
        WriteFileAtomically(dir / (i % 2 ? "p.fwd" : "a_th.html"), big, &why,
                            i % 4 == 0 ? WriteSync::kSync : WriteSync::kNoSync);
        if (i == 1 && ::write(ready[1], "r", 1) != 1) ::_exit(1);
      }
    }
    char c;
    ASSERT_EQ(::read(ready[0], &c, 1), 1);
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
    ::close(ready[0]);
    ::close(ready[1]);
    std::string why;
    ASSERT_TRUE(WriteFileAtomically(dir / "p.fwd", "project", &why)) << why;
    ASSERT_TRUE(WriteFileAtomically(dir / "a_th.html", "page", &why, WriteSync::kNoSync)) << why;
    EXPECT_EQ(Entries(dir.path()), (std::vector<std::string>{"a_th.html", "p.fwd"})) << round;
  }
  // Stale ones as a killed writer leaves them on a file system without unnamed files; others' files
  // of similar names are left alone, and so is a temporary file whose writer is at work.
  for (const char* name : {"p.fwd.fwtmp", "a_th.html.fwtmp", "b.html.fwtmp", "p.fwd.445c81", "p.fwd.fwtmpx"})
    test::WriteFile(dir / name, "stale");
  const int live = ::open((dir / "a_th.html.fwtmp").c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(live, 0);
  ASSERT_EQ(::flock(live, LOCK_EX), 0);
  std::string why;
  ASSERT_TRUE(WriteFileAtomically(dir / "p.fwd", "project 2", &why)) << why;
  ASSERT_TRUE(WriteFileAtomically(dir / "a_th.html", "page 2", &why, WriteSync::kNoSync)) << why;
  EXPECT_EQ(Entries(dir.path()), (std::vector<std::string>{"a_th.html", "a_th.html.fwtmp", "b.html.fwtmp",
                                                           "p.fwd", "p.fwd.445c81", "p.fwd.fwtmpx"}));
  EXPECT_EQ(test::ReadFile(dir / "a_th.html"), "page 2");
  EXPECT_EQ(test::ReadFile(dir / "a_th.html.fwtmp"), "stale");
  ::close(live);
  ASSERT_TRUE(WriteFileAtomically(dir / "a_th.html", "page 3", &why, WriteSync::kNoSync)) << why;
  EXPECT_FALSE(test::FileExists(dir / "a_th.html.fwtmp"));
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

TEST(ListSubfolders, FoldersOnlyAndNeverALink) {
  test::TempDir dir;
  test::WriteFile(dir / "day9/a.jpg", "x");
  test::WriteFile(dir / "day10/b.jpg", "x");
  test::WriteFile(dir / "Zoo/c.jpg", "x");
  test::WriteFile(dir / "file.jpg", "x");
  ASSERT_EQ(::symlink((dir / "day9").c_str(), (dir / "loop").c_str()), 0);
  const std::vector<std::string> expected{"Zoo", "day10", "day9"};  // by bytes; callers choose the order
  EXPECT_EQ(ListSubfolders(dir.path()), expected);
  EXPECT_EQ(ListSubfolders(dir / "Zoo"), std::vector<std::string>{});  // with or without the separator
  EXPECT_TRUE(ListSubfolders(dir / "missing/").empty());
  EXPECT_TRUE(ListSubfolders(dir / "file.jpg").empty());
}

TEST(RegularFileSize, ARegularFileOrALinkToOneElseZero) {
  test::TempDir dir;
  test::WriteFile(dir / "five.jpg", "12345");
  ASSERT_EQ(::symlink((dir / "five.jpg").c_str(), (dir / "link.jpg").c_str()), 0);
  ASSERT_EQ(::mkfifo((dir / "pipe.jpg").c_str(), 0600), 0);
  EXPECT_EQ(RegularFileSize(dir / "five.jpg"), 5u);
  EXPECT_EQ(RegularFileSize(dir / "link.jpg"), 5u);
  EXPECT_EQ(RegularFileSize(dir / "pipe.jpg"), 0u);
  EXPECT_EQ(RegularFileSize(dir.path()), 0u);
  EXPECT_EQ(RegularFileSize(dir / "missing.jpg"), 0u);
}

TEST(ProgramDirectory, HoldsTheRunningProgram) {
  const std::string dir = ProgramDirectory();
  ASSERT_FALSE(dir.empty());
  EXPECT_EQ(dir.back(), '/');
  EXPECT_TRUE(IsRegularFile(dir + "base_tests"));
}

// The short way for paths that are already normal must give what the general rule gives, for
// those and for every near miss.
TEST(ComparablePathTest, MatchesTheGeneralRule) {
  const char* const kPaths[] = {
      "/",       "/a",        "/a/b",         "/a/b/",           "/a//b",  "//a",      "/a/./b", "/a/../b",
      "/a/b/..", "/a/b/.",    "/a/.hidden/b", "/a/b.c/d",        "/a/..b", "/a/b..",   "/.",     "/..",
      "/a\\b",   "/a\\..\\b", "/a/b/./",      "/x y/été/#1.jpg", "rel/a",  "rel/../b", "./c",
  };
  for (const char* path : kPaths) {
    const std::string native = NativePath(AbsolutePath(path));
    EXPECT_EQ(ComparablePath(path), std::filesystem::path(native).lexically_normal().string()) << path;
  }
}

}  // namespace
}  // namespace fw
