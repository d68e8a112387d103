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

// The stamp of a regular file at the path itself: false for nothing, a link (never followed), a
// folder or any other kind of file.
bool StampRegularFile(const std::string& path, FileStamp* stamp);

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
