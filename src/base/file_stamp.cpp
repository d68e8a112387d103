#include "base/file_stamp.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "base/file_system.h"

namespace fw {

namespace {

// A time of 2 s and 5 ns becomes 2000000005.
FileStamp StampOf(const struct stat& st) {
  return {static_cast<std::int64_t>(st.st_size),
          static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec};
}

PathFacts FactsOf(const struct stat& st) {
  PathFacts facts;
  facts.m_kind = S_ISREG(st.st_mode)   ? PathFacts::Kind::kRegular
                 : S_ISDIR(st.st_mode) ? PathFacts::Kind::kFolder
                 : S_ISLNK(st.st_mode) ? PathFacts::Kind::kLink
                                       : PathFacts::Kind::kOther;
  facts.m_nDevice = static_cast<std::uint64_t>(st.st_dev);
  facts.m_stamp = StampOf(st);
  facts.m_identity.m_nInode = static_cast<std::uint64_t>(st.st_ino);
  facts.m_identity.m_nChangedNs = static_cast<std::int64_t>(st.st_ctim.tv_sec) * 1000000000 + st.st_ctim.tv_nsec;
  return facts;
}

}  // namespace

bool StampRegularFile(const std::string& path, FileStamp* stamp) {
  struct stat st;
  if (::lstat(NativePath(path).c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
  *stamp = StampOf(st);
  return true;
}

bool InspectRegularFile(const std::string& path, bool bFollowLink, FileStamp* stamp, FileIdentity* identity) {
  const PathFacts facts = LookAt(path, bFollowLink);
  if (facts.m_kind != PathFacts::Kind::kRegular) return false;
  *stamp = facts.m_stamp;
  *identity = facts.m_identity;
  return true;
}

PathFacts LookAt(const std::string& path, bool bFollowLink) {
  struct stat st;
  const std::string native = NativePath(path);
  if ((bFollowLink ? ::stat(native.c_str(), &st) : ::lstat(native.c_str(), &st)) != 0) return PathFacts();
  return FactsOf(st);
}

FolderLooker::FolderLooker(const std::string& folder) {
  // A "\\" may stand for a separator (NativePath), which only the whole path tells.
  if (folder.empty() || folder[0] != '/' || folder.find('\\') != std::string::npos) return;
  m_strPrefix = folder.back() == '/' ? folder : folder + '/';
  m_nFd = ::open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
}

FolderLooker::~FolderLooker() {
  if (m_nFd >= 0) ::close(m_nFd);
}

PathFacts FolderLooker::LookAt(const std::string& path, bool bFollowLink) const {
  if (m_nFd < 0 || path.size() <= m_strPrefix.size() || path.compare(0, m_strPrefix.size(), m_strPrefix) != 0 ||
      path[m_strPrefix.size()] == '/' || path.find('\\', m_strPrefix.size()) != std::string::npos)
    return fw::LookAt(path, bFollowLink);
  struct stat st;
  if (::fstatat(m_nFd, path.c_str() + m_strPrefix.size(), &st, bFollowLink ? 0 : AT_SYMLINK_NOFOLLOW) != 0)
    return PathFacts();
  return FactsOf(st);
}

bool AnythingAt(const std::string& path) {
  struct stat st;
  return ::lstat(NativePath(path).c_str(), &st) == 0;
}

bool FolderAt(const std::string& path) {
  struct stat st;
  return ::lstat(NativePath(path).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool RemoveFileIfUnchanged(const std::string& dir, const std::string& relative, const FileStamp& stamp,
                           std::string* why) {
  // dir itself may be reached through a link; the refusal starts with the folders below it.
  int fd = ::open(NativePath(dir).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) {
    *why = std::strerror(errno);
    return false;
  }
  std::size_t start = 0;
  // For "a/b/c.jpg" this opens a, then b inside it, and leaves start at 4, where "c.jpg" begins.
  for (std::size_t slash = relative.find('/'); slash != std::string::npos;
       slash = relative.find('/', start)) {
    const std::string piece = relative.substr(start, slash - start);
    const int next = ::openat(fd, piece.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    // Saved first because close may overwrite errno.
    const int error = errno;
    ::close(fd);
    if (next < 0) {
      *why = error == ELOOP || error == ENOTDIR ? "a folder on its way is a link or not a folder"
                                                : std::strerror(error);
      return false;
    }
    fd = next;
    start = slash + 1;
  }
  const std::string name = relative.substr(start);
  struct stat st;
  bool removed = false;
  // The check and the removal both go through fd, so renaming a folder above meanwhile cannot lead
  // them elsewhere.
  if (::fstatat(fd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
    *why = std::strerror(errno);
  } else if (!S_ISREG(st.st_mode)) {
    *why = "it is not a regular file";
  } else if (!(StampOf(st) == stamp)) {
    *why = "it has changed since the gallery wrote it";
  } else if (::unlinkat(fd, name.c_str(), 0) != 0) {
    *why = std::strerror(errno);
  } else {
    removed = true;
  }
  ::close(fd);
  return removed;
}

}  // namespace fw
