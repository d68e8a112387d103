#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>

#include "base/file_stamp.h"

namespace fw {

// The record of the files the builds of a gallery wrote, kept in its thumbnail folder: it is how a
// build knows which existing files are its own to replace, and what --clean may remove.
//
// Layout, text with "\n" line ends:
//   Folioweave build record 1
//   SIZE MTIME NAME        one line per file, in byte order of NAME
// SIZE is the file's size in bytes, MTIME its modification time in nanoseconds since the epoch (both
// decimal, MTIME may be negative), NAME its path below the thumbnail folder with "/" between pieces.
// In NAME every byte below 0x20, 0x7F and "%" are written as %XX (upper-case hex).
//
// The file may come from anyone (it travels with a downloaded gallery), so the reader takes nothing
// on trust: at most kMaxManifestBytes and kMaxManifestEntries, and every NAME stays below the folder
// (no empty, "." or ".." piece, not absolute, no NUL).
inline constexpr const char* kManifestName = ".folioweave-manifest";
inline constexpr std::uintmax_t kMaxManifestBytes = 32u << 20;
inline constexpr std::size_t kMaxManifestEntries = 500000;
inline constexpr std::size_t kMaxManifestName = 4096;

using ManifestEntries = std::map<std::string, FileStamp>;

// False, with the reason in plain words, when the bytes are not a whole, sound record.
bool ParseManifest(const std::string& bytes, ManifestEntries* entries, std::string* why);
std::string SerializeManifest(const ManifestEntries& entries);

}  // namespace fw
