#include "base/file_system.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <future>
#include <thread>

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
