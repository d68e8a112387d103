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

// The form handed to the file system: every "\\" becomes "/". Only this layer calls it.
std::string NativePath(const std::string& path);

// A regular file or anything else that is not a directory and opens for reading.
bool CanOpenForReading(const std::string& path);
// A relative path is glued to the directory as it stands (no separator is inserted).
bool ImageFileExists(const std::string& path, const std::string& directory);
// Anything at all at the path (a dangling link does not count).
bool PathExists(const std::string& path);

// An absolute path as it stands; a relative one made absolute against the working directory.
std::string AbsolutePath(const std::string& path);

// Opens with fopen; null when it cannot. The caller closes the file.
std::FILE* OpenFile(const std::string& path, const char* mode);
// Binary streams; null only when the stream object itself cannot be made, so test is_open().
std::unique_ptr<std::ifstream> OpenInputFile(const std::string& path);
std::unique_ptr<std::ofstream> OpenOutputFile(const std::string& path);  // created or emptied

// The whole file into *bytes, when it holds at most maxBytes; otherwise the reason in *why (not set for
// kTooLarge, whose reason the caller words).
enum class ReadFileResult { kOk, kFailed, kTooLarge };
ReadFileResult ReadWholeFile(const std::string& path, std::uintmax_t maxBytes, std::string* bytes,
                             std::string* why);

// Writes a temporary file beside the target, flushes it to the disk and renames it over the target, so
// that a failure half-way leaves the previous file whole. A target reached through a symbolic link is
// written where the link points and keeps its mode.
bool WriteFileAtomically(const std::string& path, const std::string& bytes, std::string* why);

// Creates root + every prefix of the sub-path that ends at a separator, and the whole; failures are
// ignored.
void CreateDirectoryPath(const std::string& root, const std::string& subPath);

// Names of the files matching prefix + "*" + ext (letter case ignored), sorted by bytes. The
// prefix is normally a directory ending in a separator.
std::vector<std::string> ListFilesMatching(const std::string& prefix, const std::string& ext);

// Stand-ins for "C:\\" and the temporary directory; both end in "/".
std::string HomeDirectory();
std::string TemporaryDirectory();

}  // namespace fw
