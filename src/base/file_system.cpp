#include "base/file_system.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <new>

#include "base/paths.h"

namespace fw {

std::string SlashedPath(const std::string& path) {
  if (path.find('\\') == std::string::npos) return path;
  // Piece by piece between the "/" that are separators whatever the platform: a piece holding "\\"
  // keeps it when the path up to its end names something as spelled.
  std::string slashed;
  slashed.reserve(path.size());
  std::size_t start = 0;
  while (start <= path.size()) {
    std::size_t end = path.find('/', start);
    if (end == std::string::npos) end = path.size();
    std::string piece = path.substr(start, end - start);
    if (piece.find('\\') != std::string::npos) {
      struct stat st;
      if (::lstat((slashed + piece).c_str(), &st) != 0) std::replace(piece.begin(), piece.end(), '\\', '/');
    }
    slashed += piece;
    if (end < path.size()) slashed += '/';
    start = end + 1;
  }
  return slashed;
}

std::string NativePath(const std::string& path) { return SlashedPath(path); }

bool IsRegularFile(const std::string& path) {
  struct stat st;
  return ::stat(NativePath(path).c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool ImageFileExists(const std::string& path, const std::string& directory) {
  return IsRegularFile(IsAbsolutePath(path) ? path : directory + path);
}

std::string ComparablePath(const std::string& path) {
  std::string native = NativePath(AbsolutePath(path));
  // Nearly every path a build compares is already normal, and the general form costs allocations
  // per piece, once per image and file: an absolute path without "//" or a piece starting with "."
  // is its own normal form.
  if (!native.empty() && native[0] == '/' && native.find("//") == std::string::npos &&
      native.find("/.") == std::string::npos)
    return native;
  return std::filesystem::path(native).lexically_normal().string();
}

bool IdentifyFile(const std::string& path, FileId* id) {
  struct stat st;
  if (::stat(NativePath(path).c_str(), &st) != 0) return false;
  id->m_nDevice = static_cast<std::uint64_t>(st.st_dev);
  id->m_nInode = static_cast<std::uint64_t>(st.st_ino);
  return true;
}

bool PathExists(const std::string& path) {
  std::error_code ec;
  return std::filesystem::exists(NativePath(path), ec);
}

bool IsSymbolicLink(const std::string& path) {
  struct stat st;
  return ::lstat(NativePath(path).c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

bool IsDirectory(const std::string& path) {
  struct stat st;
  return ::stat(NativePath(path).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::uintmax_t RegularFileSize(const std::string& path) {
  struct stat st;
  if (::stat(NativePath(path).c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return 0;
  return static_cast<std::uintmax_t>(st.st_size);
}

bool IsInsideFolder(const std::string& path, const std::string& folder) {
  std::string inner = ComparablePath(path);
  std::string outer = ComparablePath(folder);
  if (inner.empty() || inner.back() != '/') inner += '/';
  if (outer.empty() || outer.back() != '/') outer += '/';
  return inner.compare(0, outer.size(), outer) == 0;
}

bool IsModifiedAfter(const std::string& path, const std::string& other) {
  struct stat a {};
  struct stat b {};
  if (stat(NativePath(path).c_str(), &a) != 0 || stat(NativePath(other).c_str(), &b) != 0) return false;
  if (a.st_mtim.tv_sec != b.st_mtim.tv_sec) return a.st_mtim.tv_sec > b.st_mtim.tv_sec;
  return a.st_mtim.tv_nsec > b.st_mtim.tv_nsec;
}

std::string AbsolutePath(const std::string& path) {
  return IsAbsolutePath(path) ? path : std::filesystem::absolute(NativePath(path)).string();
}

std::string TypedAbsolutePath(const std::string& path) {
  if (IsAbsolutePath(path)) return path;
  return std::filesystem::absolute(path).lexically_normal().string();
}

std::FILE* OpenFile(const std::string& path, const char* mode) {
  return std::fopen(NativePath(path).c_str(), mode);
}

std::FILE* OpenFileForReading(const std::string& path) {
  int fd = ::open(NativePath(path).c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return nullptr;
  struct stat st;
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    errno = EINVAL;
    return nullptr;
  }
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  std::FILE* file = ::fdopen(fd, "rb");
  if (!file) ::close(fd);
  return file;
}

std::unique_ptr<std::ifstream> OpenInputFile(const std::string& path) {
  // A stream cannot be opened without blocking, so anything but a regular file is left unopened.
  struct stat st;
  if (::stat(NativePath(path).c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
    errno = EINVAL;
    return std::unique_ptr<std::ifstream>(new (std::nothrow) std::ifstream());
  }
  return std::unique_ptr<std::ifstream>(new (std::nothrow) std::ifstream(NativePath(path), std::ios::binary));
}

std::unique_ptr<std::ofstream> OpenOutputFile(const std::string& path) {
  return std::unique_ptr<std::ofstream>(
      new (std::nothrow) std::ofstream(NativePath(path), std::ios::binary | std::ios::trunc));
}

ReadFileResult ReadWholeFile(const std::string& path, std::uintmax_t maxBytes, std::string* bytes,
                             std::string* why) {
  const std::string native = NativePath(path);
  std::error_code ec;
  std::uintmax_t size = std::filesystem::file_size(native, ec);
  if (ec) {
    *why = ec.message();
    return ReadFileResult::kFailed;
  }
  if (size > maxBytes) {
    return ReadFileResult::kTooLarge;
  }
  std::ifstream in(native, std::ios::binary);
  if (!in) {
    *why = std::strerror(errno);
    return ReadFileResult::kFailed;
  }
  bytes->resize(static_cast<std::size_t>(size));
  in.read(bytes->data(), static_cast<std::streamsize>(size));
  if (static_cast<std::uintmax_t>(in.gcount()) != size) {
    *why = "it could not be read to its end";
    return ReadFileResult::kFailed;
  }
  return ReadFileResult::kOk;
}

namespace {

// A descriptor that closes itself.
class Descriptor {
 public:
  explicit Descriptor(int fd = -1) : m_fd(fd) {}
  ~Descriptor() { Reset(); }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  Descriptor& operator=(Descriptor&& other) noexcept {
    Reset();
    m_fd = other.m_fd;
    other.m_fd = -1;
    return *this;
  }
  int Get() const { return m_fd; }
  int Release() {
    const int fd = m_fd;
    m_fd = -1;
    return fd;
  }
  void Reset() {
    if (m_fd >= 0) ::close(m_fd);
    m_fd = -1;
  }

 private:
  int m_fd;
};

#ifdef O_PATH
constexpr int kDirectoryFlags = O_PATH | O_DIRECTORY | O_CLOEXEC;
#else
constexpr int kDirectoryFlags = O_RDONLY | O_DIRECTORY | O_CLOEXEC;
#endif

// Opens the folder root + relative, following links in root (the folder a person chose) and none
// below it; a ".." piece would leave root. -1 with *why worded when it cannot.
int OpenFolderBelow(const std::string& root, const std::string& relative, std::string* why) {
  Descriptor dir(::open(root.empty() ? "." : root.c_str(), kDirectoryFlags));
  if (dir.Get() < 0) {
    *why = std::strerror(errno);
    return -1;
  }
  std::size_t start = 0;
  while (start < relative.size()) {
    std::size_t end = relative.find('/', start);
    if (end == std::string::npos) end = relative.size();
    const std::string piece = relative.substr(start, end - start);
    const std::string walked = root + relative.substr(0, end);
    start = end + 1;
    if (piece.empty() || piece == ".") continue;
    if (piece == "..") {
      *why = "it lies outside the folder " + root;
      return -1;
    }
    Descriptor next(::openat(dir.Get(), piece.c_str(), kDirectoryFlags | O_NOFOLLOW));
    if (next.Get() < 0) {
      struct stat st;
      const int error = errno;
      if (::fstatat(dir.Get(), piece.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(st.st_mode))
        *why = "the folder " + walked + " is a symbolic link, which is never written through";
      else
        *why = std::strerror(error);
      return -1;
    }
    dir = std::move(next);
  }
  return dir.Release();
}

bool WriteAll(int fd, const std::string& bytes, int* error) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      *error = n < 0 ? errno : ENOSPC;
      return false;
    }
    done += static_cast<std::size_t>(n);
  }
  return true;
}

// The temporary name of a target: fixed, so that one a killed writer left behind is found and
// removed by the next write of the same file. Kept short, so that a target whose own name is as long
// as the file system allows still gets one.
std::string TemporaryNameOf(const std::string& name) { return name.substr(0, 200) + ".fwtmp"; }

// Another writer's temporary file, with a random tag, for when the fixed name is in live use.
std::string RandomTemporaryNameOf(const std::string& name) {
  static std::atomic<unsigned> counter{0};
  char tag[32];
  std::snprintf(
      tag, sizeof tag, "%06x",
      (static_cast<unsigned>(::getpid()) * 7919u + counter++ * 104729u + static_cast<unsigned>(std::rand())) &
          0xFFFFFF);
  return TemporaryNameOf(name) + tag;
}

// Removes the temporary file at the fixed name when its writer is gone: every writer holds a lock on
// its file for as long as the name exists, and the kernel drops the lock of a killed process. Only a
// regular file of this user is touched. True when the name is free now.
bool RemoveStaleTemporary(int dirFd, const std::string& temp) {
  Descriptor fd(::openat(dirFd, temp.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
  if (fd.Get() < 0) return errno == ENOENT;
  struct stat opened;
  struct stat named;
  if (::fstat(fd.Get(), &opened) != 0 || !S_ISREG(opened.st_mode) || opened.st_uid != ::geteuid())
    return false;
  if (::flock(fd.Get(), LOCK_EX | LOCK_NB) != 0) return false;  // its writer is still at work
  if (::fstatat(dirFd, temp.c_str(), &named, AT_SYMLINK_NOFOLLOW) != 0) return errno == ENOENT;
  if (named.st_dev != opened.st_dev || named.st_ino != opened.st_ino) return false;
  return ::unlinkat(dirFd, temp.c_str(), 0) == 0 || errno == ENOENT;
}

// A new, locked file at a temporary name in the folder (the fixed one when it is free or stale):
// the fallback where the file system makes no unnamed files.
int CreateNamedTemporary(int dirFd, const std::string& name, std::string* temp) {
  *temp = TemporaryNameOf(name);
  if (!RemoveStaleTemporary(dirFd, *temp)) *temp = RandomTemporaryNameOf(name);
  for (int attempt = 0; attempt < 100; ++attempt) {
    // The kernel applies the umask to 0666, as for any new file.
    int fd = ::openat(dirFd, temp->c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0) ::flock(fd, LOCK_EX);
    if (fd >= 0 || errno != EEXIST) return fd;
    *temp = RandomTemporaryNameOf(name);
  }
  return -1;
}

// Gives the unnamed file fd the name in the folder; false with errno set.
bool LinkUnnamed(int fd, int dirFd, const std::string& name) {
#ifdef AT_EMPTY_PATH
  if (::linkat(fd, "", dirFd, name.c_str(), AT_EMPTY_PATH) == 0) return true;
  if (errno == EEXIST) return false;
#endif
  // Without the privilege AT_EMPTY_PATH asks for, the descriptor's name in /proc serves.
  char self[64];
  std::snprintf(self, sizeof self, "/proc/self/fd/%d", fd);
  return ::linkat(AT_FDCWD, self, dirFd, name.c_str(), AT_SYMLINK_FOLLOW) == 0;
}

// How a temporary file is made: unnamed and then named (nothing is left when the writer is killed
// while it writes), or named from the start.
enum class TemporaryKind { kUnnamed, kNamed };

// Writes bytes to the file name in the open folder. -1 when done, else the error; *bRetryNamed asks
// the caller to try again with a named temporary file (the unnamed kind could not be given a name).
int WriteInFolder(int dirFd, const std::string& name, const std::string& bytes, WriteSync sync,
                  TemporaryKind kind, bool* bRetryNamed) {
  *bRetryNamed = false;
  struct stat old;
  const bool bExisting =
      ::fstatat(dirFd, name.c_str(), &old, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(old.st_mode);
  std::string temp;
  Descriptor fd;
#ifdef O_TMPFILE
  if (kind == TemporaryKind::kUnnamed) {
    fd = Descriptor(::openat(dirFd, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666));
    if (fd.Get() < 0) {
      if (errno == EISDIR || errno == EOPNOTSUPP || errno == EINVAL) *bRetryNamed = true;
      return errno;
    }
    // Held until the name is gone, so that no other writer takes the file for a stale one.
    ::flock(fd.Get(), LOCK_EX);
  }
#else
  kind = TemporaryKind::kNamed;
#endif
  if (kind == TemporaryKind::kNamed) {
    fd = Descriptor(CreateNamedTemporary(dirFd, name, &temp));
    if (fd.Get() < 0) return errno;
  }
  auto fail = [&](int error) {
    if (!temp.empty()) ::unlinkat(dirFd, temp.c_str(), 0);
    return error;
  };
  if (bExisting) ::fchmod(fd.Get(), old.st_mode & 07777);
  int error = 0;
  if (!WriteAll(fd.Get(), bytes, &error)) return fail(error);
  if (sync == WriteSync::kSync && ::fsync(fd.Get()) != 0) return fail(errno);
  // Closing a second descriptor reports what a close would (a network file system's late write
  // error) while the first keeps the lock until the file has its name.
  if (::close(::dup(fd.Get())) != 0) return fail(errno);
  if (kind == TemporaryKind::kUnnamed) {
    // A new file takes its name at once; one that exists (or anything else at the name, a link
    // included) is replaced through a temporary name.
    if (!bExisting && LinkUnnamed(fd.Get(), dirFd, name)) return -1;
    if (errno != EEXIST && !bExisting) {
      *bRetryNamed = errno != ENOSPC && errno != EDQUOT && errno != ENAMETOOLONG;
      return errno;
    }
    temp = TemporaryNameOf(name);
    if (!RemoveStaleTemporary(dirFd, temp)) temp = RandomTemporaryNameOf(name);
    if (!LinkUnnamed(fd.Get(), dirFd, temp)) {
      const int linkError = errno;
      temp.clear();
      *bRetryNamed = linkError != ENOSPC && linkError != EDQUOT && linkError != ENAMETOOLONG;
      return linkError;
    }
  }
  // The rename replaces whatever is at the name, a link itself rather than what it points to.
  if (::renameat(dirFd, temp.c_str(), dirFd, name.c_str()) != 0) return fail(errno);
  temp.clear();
  if (sync == WriteSync::kSync) {
    // The new name itself must reach the disk too.
    Descriptor dir(::openat(dirFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir.Get() >= 0) ::fsync(dir.Get());
  }
  return -1;
}

bool WriteNamed(int dirFd, const std::string& name, const std::string& bytes, WriteSync sync,
                std::string* why) {
  bool bRetryNamed = false;
  int error = WriteInFolder(dirFd, name, bytes, sync, TemporaryKind::kUnnamed, &bRetryNamed);
  if (error >= 0 && bRetryNamed)
    error = WriteInFolder(dirFd, name, bytes, sync, TemporaryKind::kNamed, &bRetryNamed);
  if (error < 0) return true;
  *why = std::strerror(error);
  return false;
}

}  // namespace

bool WriteFileAtomically(const std::string& path, const std::string& bytes, std::string* why,
                         WriteSync sync) {
  std::string native = NativePath(path);
  std::error_code ec;
  if (std::filesystem::is_symlink(native, ec)) {
    std::filesystem::path target = std::filesystem::canonical(native, ec);
    if (!ec) native = target.string();
  }
  const std::size_t slash = native.find_last_of('/');
  const std::string folder = slash == std::string::npos ? "" : native.substr(0, slash + 1);
  Descriptor dir(::open(folder.empty() ? "." : folder.c_str(), kDirectoryFlags));
  if (dir.Get() < 0) {
    *why = std::strerror(errno);
    return false;
  }
  return WriteNamed(dir.Get(), slash == std::string::npos ? native : native.substr(slash + 1), bytes, sync,
                    why);
}

bool WriteFileBelow(const std::string& root, const std::string& path, const std::string& bytes,
                    std::string* why, WriteSync sync) {
  const std::string nativeRoot = NativePath(root);
  const std::string native = NativePath(path);
  if (root.empty() || native.compare(0, nativeRoot.size(), nativeRoot) != 0) {
    *why = "it lies outside the folder " + root;
    return false;
  }
  const std::string relative = native.substr(nativeRoot.size());
  const std::size_t slash = relative.find_last_of('/');
  const std::string name = slash == std::string::npos ? relative : relative.substr(slash + 1);
  if (name.empty() || name == "." || name == "..") {
    *why = name.empty() ? std::strerror(EISDIR) : "it lies outside the folder " + root;
    return false;
  }
  Descriptor dir(
      OpenFolderBelow(nativeRoot, slash == std::string::npos ? "" : relative.substr(0, slash), why));
  if (dir.Get() < 0) return false;
  return WriteNamed(dir.Get(), name, bytes, sync, why);
}

void CreateDirectoryPath(const std::string& root, const std::string& subPath) {
  if (root.empty()) {
    // No folder to stay below: each level by its name, as the person gave it.
    std::size_t start = 0;
    std::string accumulated;
    while (start < subPath.size()) {
      std::size_t next = subPath.find_first_of("\\/", start + 1);
      std::size_t end = next == std::string::npos ? subPath.size() : next;
      accumulated += subPath.substr(start, end - start);
      ::mkdir(NativePath(accumulated).c_str(), 0777);
      start = end;
    }
    return;
  }
  // Below root each level is made and entered by descriptor, never through a link.
  const std::string nativeRoot = NativePath(root);
  const std::string whole = NativePath(root + subPath);
  if (whole.compare(0, nativeRoot.size(), nativeRoot) != 0) return;
  const std::string native = whole.substr(nativeRoot.size());
  std::string why;
  Descriptor dir(OpenFolderBelow(nativeRoot, "", &why));
  std::size_t start = 0;
  while (dir.Get() >= 0 && start < native.size()) {
    std::size_t end = native.find('/', start);
    if (end == std::string::npos) end = native.size();
    const std::string piece = native.substr(start, end - start);
    start = end + 1;
    if (piece.empty() || piece == ".") continue;
    if (piece == "..") return;
    ::mkdirat(dir.Get(), piece.c_str(), 0777);
    dir = Descriptor(::openat(dir.Get(), piece.c_str(), kDirectoryFlags | O_NOFOLLOW));
  }
}

namespace {

bool EndsWithNoCase(const std::string& name, const std::string& ext) {
  if (name.size() < ext.size()) return false;
  for (std::size_t i = 0; i < ext.size(); ++i) {
    unsigned char a = static_cast<unsigned char>(name[name.size() - ext.size() + i]);
    unsigned char b = static_cast<unsigned char>(ext[i]);
    if (std::tolower(a) != std::tolower(b)) return false;
  }
  return true;
}

bool StartsWithNoCase(const std::string& name, const std::string& prefix) {
  if (name.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(name[i])) !=
        std::tolower(static_cast<unsigned char>(prefix[i])))
      return false;
  }
  return true;
}

}  // namespace

std::vector<std::string> ListFilesMatching(const std::string& prefix, const std::string& ext) {
  // The pattern is prefix + "*" + ext: the directory is what precedes the last separator, and a
  // prefix without a final separator also restricts the names, as a wildcard listing would.
  std::string native = NativePath(prefix);
  std::size_t sep = native.find_last_of('/');
  std::string directory = sep == std::string::npos ? "" : native.substr(0, sep + 1);
  std::string namePrefix = sep == std::string::npos ? native : native.substr(sep + 1);
  std::vector<std::string> names;
  DIR* dir = ::opendir(directory.empty() ? "." : directory.c_str());
  if (!dir) return names;
  while (dirent* entry = ::readdir(dir)) {
    std::string name = entry->d_name;
    if (name.size() < namePrefix.size() + ext.size() || !StartsWithNoCase(name, namePrefix) ||
        !EndsWithNoCase(name, ext))
      continue;
    // Only regular files are images: a FIFO named like one would block whoever opens it.
    struct stat st;
    if (::stat((directory + name).c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
    names.push_back(name);
  }
  ::closedir(dir);
  std::sort(names.begin(), names.end());
  return names;
}

std::vector<std::string> ListSubfolders(const std::string& dir) {
  const std::string native = WithTrailingSeparator(NativePath(dir));
  std::vector<std::string> names;
  DIR* listing = ::opendir(native.c_str());
  if (!listing) return names;
  while (dirent* entry = ::readdir(listing)) {
    const std::string name = entry->d_name;
    if (name == "." || name == "..") continue;
    struct stat st;
    if (::lstat((native + name).c_str(), &st) == 0 && S_ISDIR(st.st_mode)) names.push_back(name);
  }
  ::closedir(listing);
  std::sort(names.begin(), names.end());
  return names;
}

std::string ProgramDirectory() {
  char buffer[4096];
  const ssize_t n = ::readlink("/proc/self/exe", buffer, sizeof(buffer) - 1);
  if (n <= 0) return std::string();
  std::string path(buffer, static_cast<std::size_t>(n));
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

std::string HomeDirectory() {
  const char* home = std::getenv("HOME");
  return home && *home ? WithTrailingSeparator(home) : "/";
}

std::string TemporaryDirectory() {
  const char* tmp = std::getenv("TMPDIR");
  return tmp && *tmp ? WithTrailingSeparator(tmp) : "/tmp/";
}

}  // namespace fw
