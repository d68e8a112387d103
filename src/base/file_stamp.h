#pragma once

#include <cstdint>
#include <string>

namespace fw {

// What a build records of each file it wrote, to tell later whether the file is still as it left it.
struct FileStamp {
  std::int64_t m_nSize = 0;
  std::int64_t m_nModifiedNs = 0;  // modification time in nanoseconds since the epoch
  bool operator==(const FileStamp&) const = default;
};

// What tells a file from another with the same stamp: its inode and the time of its last change of
// any kind. No program can set the change time, so a file copied, unpacked or rewritten (its time put
// back or not) gets another identity.
struct FileIdentity {
  std::uint64_t m_nInode = 0;
  std::int64_t m_nChangedNs = 0;  // status change time in nanoseconds since the epoch
  bool operator==(const FileIdentity&) const = default;
};

// The stamp of a regular file at the path itself: false for nothing, a link (never followed), a
// folder or any other kind of file.
bool StampRegularFile(const std::string& path, FileStamp* stamp);
// The same with the file's identity; with bFollowLink, of the regular file a link at the path leads to.
bool InspectRegularFile(const std::string& path, bool bFollowLink, FileStamp* stamp, FileIdentity* identity);

// What one look at a path finds.
struct PathFacts {
  enum class Kind { kNothing, kRegular, kFolder, kLink, kOther };
  Kind m_kind = Kind::kNothing;
  std::uint64_t m_nDevice = 0;  // with m_identity.m_nInode, which file it is (not for kNothing)
  FileStamp m_stamp;            // a regular file's
  FileIdentity m_identity;
};
// The path itself, or with bFollowLink what a link there leads to (kNothing when it leads nowhere).
PathFacts LookAt(const std::string& path, bool bFollowLink);

// LookAt for many paths in one folder and below it: each is looked at from an open handle of the
// folder, which spares walking the folder's own path again for every one. Paths elsewhere, or when
// the folder cannot be opened, are looked at as LookAt does. Any thread.
class FolderLooker {
 public:
  explicit FolderLooker(const std::string& folder);
  ~FolderLooker();
  FolderLooker(const FolderLooker&) = delete;
  FolderLooker& operator=(const FolderLooker&) = delete;

  PathFacts LookAt(const std::string& path, bool bFollowLink) const;

 private:
  int m_nFd = -1;
  std::string m_strPrefix;  // the folder, ending in "/"
};

// Anything at the path itself, a link (dangling or not) included.
bool AnythingAt(const std::string& path);
// A folder at the path itself (not a link to one).
bool FolderAt(const std::string& path);

// Removes the regular file `relative` (pieces separated by "/") below the folder `dir`, only when its
// stamp is `stamp`. No link is followed on the way: each folder below dir is opened without
// following links, and a link at the end is not what the stamp names. False, with the reason, when
// nothing was removed.
bool RemoveFileIfUnchanged(const std::string& dir, const std::string& relative, const FileStamp& stamp,
                           std::string* why);

}  // namespace fw
