#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>

#include "base/file_stamp.h"
#include "image/image_format.h"

namespace fw {

// The record of the files the builds of a gallery wrote, kept in its thumbnail folder: it is how a
// build knows which existing files are its own to replace, and what --clean may remove. It also
// notes what the last build learnt by reading, so that the next one need not read it again: the pixel
// size of each image file it wrote or found whole, and the format and size of each thumbnail's photo,
// each tied to the file's stamp and identity (file_stamp.h) at the time.
//
// Layout, text with "\n" line ends. Version 2 (written):
//   Folioweave build record 2
//   f SIZE MTIME NAME                              a file the builds wrote
//   i SIZE MTIME INODE CHANGE WIDTH HEIGHT NAME    the same, for a whole image of WIDTH x HEIGHT
//                                                  while the file has that inode and change time
//   p FORMAT WIDTH HEIGHT SIZE MTIME INODE CHANGE NAME
//                                                  the photo the thumbnail NAME shows: its format and
//                                                  size while its file has that stamp and identity
//   check HASH                                     the last line
// one "f" or "i" line per file in byte order of NAME, then one "p" line per thumbnail in byte order of
// NAME. FORMAT is "jpeg", "bmp", "png", "webp", "tiff" or "heif"; HASH is the FNV-1a hash (64 bits,
// 16 lower-case hex digits) of every byte before its line. A record whose hash does not match keeps
// its files but loses its notes, so that a damaged one only costs reading again.
// Version 1 (still read): "Folioweave build record 1", then "SIZE MTIME NAME" lines, no notes.
// SIZE is a size in bytes, MTIME and CHANGE times in nanoseconds since the epoch (MTIME and CHANGE may
// be negative), INODE, WIDTH and HEIGHT positive, all decimal; NAME is a path below the thumbnail
// folder with "/" between pieces, in which every byte below 0x20, 0x7F and "%" are written as %XX
// (upper-case hex).
//
// The file may come from anyone (it travels with a downloaded gallery), so the reader takes nothing
// on trust: at most the ManifestLimitsFor the gallery (bytes, files and as many photos), and every NAME
// stays below the folder (no empty, "." or ".." piece, not absolute, no NUL). A note is used only
// while its file's identity is the one noted, which a file from elsewhere never has.
inline constexpr const char* kManifestName = ".folioweave-manifest";
inline constexpr std::uintmax_t kMaxManifestBytes = 64u << 20;
inline constexpr std::size_t kMaxManifestEntries = 500000;
inline constexpr std::size_t kMaxManifestName = 4096;
// Files a build writes for one photo at the most (thumbnails at 1x and 2x, web copies, its picture
// page, a copy for browsers) and for its share of the pages, with room to spare.
inline constexpr std::size_t kManifestEntriesPerImage = 16;
inline constexpr std::uintmax_t kManifestBytesPerEntry = 256;

// What a record may hold. A large gallery writes more files than the fixed floors allow (a modern
// build of 100,000 photos writes some 600,000), so the limits grow with the gallery's photos, which
// the project file bounds in turn; never below kMaxManifestBytes and kMaxManifestEntries.
struct ManifestLimits {
  std::uintmax_t m_nBytes = kMaxManifestBytes;
  std::size_t m_nEntries = kMaxManifestEntries;
};
ManifestLimits ManifestLimitsFor(std::size_t nImages);

using ManifestEntries = std::map<std::string, FileStamp>;

// An image file as a build found it: whole, of this size, while it has this identity.
struct ImageNote {
  FileIdentity m_identity;
  int m_nWidth = 0;
  int m_nHeight = 0;
  bool operator==(const ImageNote&) const = default;
};

// A thumbnail's photo as a build read it, while its file has this stamp and identity.
struct PhotoNote {
  ImageFormat m_format = ImageFormat::kJpeg;
  int m_nWidth = 0;
  int m_nHeight = 0;
  FileStamp m_stamp;
  FileIdentity m_identity;
  bool operator==(const PhotoNote&) const = default;
};

struct Manifest {
  ManifestEntries m_files;
  std::map<std::string, ImageNote> m_images;  // by file name; only of files in m_files
  std::map<std::string, PhotoNote> m_photos;  // by thumbnail name
  bool operator==(const Manifest&) const = default;
};

// False, with the reason in plain words, when the bytes are not a whole, sound record.
bool ParseManifest(const std::string& bytes, Manifest* manifest, std::string* why,
                   const ManifestLimits& limits = {});
// Writes version 2; an image note of a file not in m_files is left out.
std::string SerializeManifest(const Manifest& manifest);

// The check line that ends a version 2 record whose other bytes are `text`.
std::string ManifestCheckLine(const std::string& text);

// The files alone.
bool ParseManifest(const std::string& bytes, ManifestEntries* entries, std::string* why);
std::string SerializeManifest(const ManifestEntries& entries);

}  // namespace fw
