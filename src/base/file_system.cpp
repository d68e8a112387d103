#include "base/file_system.h"

#include <dirent.h>
#include <fcntl.h>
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

std::string NativePath(const std::string& path) {
  std::string native = path;
  std::replace(native.begin(), native.end(), '\\', '/');
  return native;
}

bool IsRegularFile(const std::string& path) {
  struct stat st;
  return ::stat(NativePath(path).c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool ImageFileExists(const std::string& path, const std::string& directory) {
  return IsRegularFile(IsAbsolutePath(path) ? path : directory + path);
}

std::string ComparablePath(const std::string& path) {
  return std::filesystem::path(NativePath(AbsolutePath(path))).lexically_normal().string();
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

// A temporary name beside the target. It is kept short, so that a target whose own name is as long as
// the file system allows still gets one.
int CreateTemporaryBeside(const std::string& target, std::string* temp) {
  const std::size_t slash = target.find_last_of('/');
  const std::string dir = slash == std::string::npos ? "" : target.substr(0, slash + 1);
  const std::string name = slash == std::string::npos ? target : target.substr(slash + 1);
  static std::atomic<unsigned> counter{0};
  for (int attempt = 0; attempt < 100; ++attempt) {
    char tag[32];
    std::snprintf(tag, sizeof tag, ".%06x",
                  (static_cast<unsigned>(::getpid()) * 7919u + counter++ * 104729u +
                   static_cast<unsigned>(std::rand())) &
                      0xFFFFFF);
    *temp = dir + name.substr(0, 200) + tag;
    // The kernel applies the umask to 0666, as for any new file.
    int fd = ::open(temp->c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  return -1;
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
  struct stat old;
  const bool bExisting = ::stat(native.c_str(), &old) == 0 && S_ISREG(old.st_mode);
  std::string temp;
  int fd = CreateTemporaryBeside(native, &temp);
  if (fd < 0) {
    *why = std::strerror(errno);
    return false;
  }
  auto fail = [&](int error) {
    *why = std::strerror(error);
    ::unlink(temp.c_str());
    return false;
  };
  if (bExisting) ::fchmod(fd, old.st_mode & 07777);
  std::size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      const int error = n < 0 ? errno : ENOSPC;
      ::close(fd);
      return fail(error);
    }
    done += static_cast<std::size_t>(n);
  }
  if (sync == WriteSync::kSync && ::fsync(fd) != 0) {
    const int error = errno;
    ::close(fd);
    return fail(error);
  }
  if (::close(fd) != 0) return fail(errno);
  if (::rename(temp.c_str(), native.c_str()) != 0) return fail(errno);
  if (sync == WriteSync::kNoSync) return true;
  // The rename itself must reach the disk too.
  std::string dir = std::filesystem::path(native).parent_path().string();
  int dirFd = ::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY);
  if (dirFd >= 0) {
    ::fsync(dirFd);
    ::close(dirFd);
  }
  return true;
}

void CreateDirectoryPath(const std::string& root, const std::string& subPath) {
  std::string accumulated = root;
  std::size_t start = 0;
  while (start < subPath.size()) {
    std::size_t next = subPath.find_first_of("\\/", start + 1);
    std::size_t end = next == std::string::npos ? subPath.size() : next;
    accumulated += subPath.substr(start, end - start);
    ::mkdir(NativePath(accumulated).c_str(), 0777);
    start = end;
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

std::string HomeDirectory() {
  const char* home = std::getenv("HOME");
  return home && *home ? WithTrailingSeparator(home) : "/";
}

std::string TemporaryDirectory() {
  const char* tmp = std::getenv("TMPDIR");
  return tmp && *tmp ? WithTrailingSeparator(tmp) : "/tmp/";
}

}  // namespace fw
