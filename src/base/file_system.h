#pragma once

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace fw {

// Everything that hands a path to the operating system. The rest of the program keeps paths as the
// program spells them ("\\" or "/"); the functions here put them in native form first, so that a
// project written on Windows still finds its files.

// The path with every "\\" that separates pieces made "/". On this platform "\\" may also be part of
// a name (back\\slash.jpg): a piece that exists as spelled keeps it, so a project written on Windows
// (photos\\beach.jpg) and a file named with a backslash both work. A page's link to a picture is made
// from it, as the file-system calls are.
std::string SlashedPath(const std::string& path);
// The form handed to the file system (SlashedPath). Only this layer calls it.
std::string NativePath(const std::string& path);

// Only a regular file (or a link to one) counts: opening a FIFO named like an image would block, and
// a file that exists but cannot be read still counts, so that the build reports it.
bool IsRegularFile(const std::string& path);
// A relative path is glued to the directory as it stands (no separator is inserted).
bool ImageFileExists(const std::string& path, const std::string& directory);

// The path in native form, made absolute, with "." and ".." pieces and doubled separators resolved by
// name: two spellings of one path compare equal.
std::string ComparablePath(const std::string& path);

// A file's device and inode, which tell a file reached by two names (a link) from another.
struct FileId {
  std::uint64_t m_nDevice = 0;
  std::uint64_t m_nInode = 0;
  auto operator<=>(const FileId&) const = default;
};
// False when nothing is at the path.
bool IdentifyFile(const std::string& path, FileId* id);
// Anything at all at the path (a dangling link does not count).
bool PathExists(const std::string& path);
// A symbolic link is at the path (whether or not it points to anything).
bool IsSymbolicLink(const std::string& path);
// A directory (or a link to one) is at the path.
bool IsDirectory(const std::string& path);
// The path is the folder or below it, compared as ComparablePath spells them (".." resolved by name).
bool IsInsideFolder(const std::string& path, const std::string& folder);

// The size of the regular file (or link to one) at the path; 0 when there is none.
std::uintmax_t RegularFileSize(const std::string& path);

// True when both files exist and the first was modified after the second.
bool IsModifiedAfter(const std::string& path, const std::string& other);

// An absolute path as it stands; a relative one made absolute against the working directory.
std::string AbsolutePath(const std::string& path);
// An absolute path as it stands; a relative one, as a command line means it: made absolute against the
// working directory with its "." and ".." pieces resolved by name, no separator converted.
std::string TypedAbsolutePath(const std::string& path);

// Opens with fopen; null when it cannot. The caller closes the file.
std::FILE* OpenFile(const std::string& path, const char* mode);
// Opens a regular file for reading without ever blocking on a FIFO or device; null with errno set
// (EINVAL for anything that is not a regular file) when it cannot. The caller closes the file.
std::FILE* OpenFileForReading(const std::string& path);
// Binary streams; null only when the stream object itself cannot be made, so test is_open(). An input
// file that is not a regular file is not opened.
std::unique_ptr<std::ifstream> OpenInputFile(const std::string& path);
std::unique_ptr<std::ofstream> OpenOutputFile(const std::string& path);  // created or emptied

// The whole file into *bytes, when it holds at most maxBytes; otherwise the reason in *why (not set for
// kTooLarge, whose reason the caller words).
enum class ReadFileResult { kOk, kFailed, kTooLarge };
ReadFileResult ReadWholeFile(const std::string& path, std::uintmax_t maxBytes, std::string* bytes,
                             std::string* why);

// Writes the bytes to a temporary file beside the target and renames it over the target, so that a
// failure or a kill half-way leaves the previous file whole. The temporary file has no name while it
// is written (where the file system allows); one left at its fixed name by a killed writer is removed
// by the next write of the same target. With kSync the file and the rename are flushed to the disk
// first (a project file); generated files skip that, since a build remakes them. A new file gets 0666
// less the umask, an existing one keeps its mode.
enum class WriteSync { kSync, kNoSync };
// A file the person named: a symbolic link at the path is written where it points, as an editor
// would. The project save allows that only for a link to a project file; a build and a scan use
// WriteFileBelow.
bool WriteFileAtomically(const std::string& path, const std::string& bytes, std::string* why,
                         WriteSync sync = WriteSync::kSync);
// A file a build makes below root (the thumbnail folder, itself reached by whatever links its path
// holds): nothing below root is passed through a link. A link at the path itself is replaced, never
// written through; a folder on the way that is a link, a ".." piece, or a path that does not start
// with root fails with the reason.
bool WriteFileBelow(const std::string& root, const std::string& path, const std::string& bytes,
                    std::string* why, WriteSync sync = WriteSync::kNoSync);

// Creates root + every prefix of the sub-path that ends at a separator, and the whole; failures are
// ignored. Below a root that is not empty, no level is created or entered through a link, and a ".."
// piece ends the walk.
void CreateDirectoryPath(const std::string& root, const std::string& subPath);

// Names of the files matching prefix + "*" + ext (letter case ignored), sorted by bytes. The
// prefix is normally a directory ending in a separator.
std::vector<std::string> ListFilesMatching(const std::string& prefix, const std::string& ext);
// Names of the folders directly in dir, sorted by bytes; a link to a folder is none, so that a walk
// down them cannot loop.
std::vector<std::string> ListSubfolders(const std::string& dir);

// The folder of the running program, ending in "/"; empty when the system does not say.
std::string ProgramDirectory();

// Stand-ins for "C:\\" and the temporary directory; both end in "/".
std::string HomeDirectory();
std::string TemporaryDirectory();

}  // namespace fw
