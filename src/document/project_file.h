#pragma once

// The project file (".fwd"): a flat little-endian byte stream with no magic number, no object
// headers and no checksum. Every version uses one field order and stops where its fields end.
//
//   int32 is 4 bytes little-endian; a colour is its 32-bit 0xRRGGBB pattern as an int32.
//   string is a length prefix and that many bytes, no terminator:
//     L < 255          one byte L
//     L < 0xFFFE       FF, then L as uint16
//     otherwise        FF FF FF, then L as uint32   (FF FE FF marks 16-bit text: refused)
//
//   #   field                        encoding  since
//   1   major version (1)            int32     1.0
//   2   minor version (4)            int32     1.0
//   3   m_strThumbDir, absolute      string    1.0
//   4   m_strImageDir, absolute      string    1.0
//   5   thumb dir relative to the project file's directory   string  1.0
//   6   image dir relative to the project file's directory   string  1.0
//   7   m_nThumbFormat               int32     1.0
//   8   m_strThumbSuffix             string    1.0
//   9   m_nThumbHeight               int32     1.0
//   10  m_bUseHeight                 int32     1.0
//   11  m_nThumbWidth                int32     1.0
//   12  m_bUseWidth                  int32     1.0
//   13  m_nJpegQuality               int32     1.0
//   14  image count N                int32     1.0
//   15  N x (string path, string caption)      1.0   path relative to the image dir when inside it
//   16  m_nCaptionLocation           int32     1.0
//   17  m_nImageControl              int32     1.0
//   18  m_nVertSpacing               int32     1.0
//   19  m_nHorzSpacing               int32     1.0
//   20  m_nBorder                    int32     1.0
//   21  m_nVertAlign                 int32     1.0
//   22  m_nHorzAlign                 int32     1.0
//   23  m_bFrames                    int32     1.0
//   24  m_bNoFrames                  int32     1.0
//   25  m_nPageWidthChoice           int32     1.0
//   26  m_nCustomWidth               int32     1.0
//   27  m_strBackgroundImage         string    1.0
//   28  m_crBackground               int32     1.0
//   29  m_crText                     int32     1.0
//   30  m_crLink                     int32     1.0
//   31  m_crVisited                  int32     1.0
//   32  m_strTitle                   string    1.0
//   33  m_nTitleMode                 int32     1.0
//   34  m_strHeading                 string    1.0
//   35  m_strHeadingImage            string    1.0
//   36  m_bSeparatePages             int32     1.1   (default 0)
//   37  m_strPrevPage                string    1.2   (default "")
//   38  m_nFrameHeight               int32     1.3   (default 64)
//   39  N group names                string    1.4   (default "", then the group upgrade)
//   40  settings count K             int32     1.5
//   41  K x (string name, string value)        1.5   the settings block
//
// A field since 1.k is present when major > 1 or minor >= k. The settings block holds the settings
// added after 1.4 by name, so later settings need no new version: a name is 1 to 64 of the bytes
// A-Z a-z 0-9 _ and appears once; a number, flag, choice or colour is its decimal text ("2048",
// "-1", "16777215"), a text setting its bytes. The block is at most kMaxBlockSettings long. Names
// this program does not know are kept and written back; a known name whose value is not a number
// of its kind makes the file damaged.
//
// A gallery whose block settings all hold their defaults (and that keeps no unknown names) is
// written as 1.4, byte for byte as before the block existed; anything else as 1.5 with every known
// block setting followed by the kept unknown ones. A 1.4 reader warns about the version, reads
// fields 1 to 39 and ignores the block. Newer files are read as 1.5 after a warning; bytes after
// the block (which no version puts there yet) cannot be kept, and the warning says so. A 1.4 or
// older file's bytes after field 39 are ignored, as they always were. docs/PROJECT_FORMAT.md keeps
// the changelog.

#include <cstddef>
#include <string>

#include "document/archive.h"
#include "document/gallery_settings.h"

namespace fw {

inline constexpr int kProjectMajor = 1;
// The newest version this program reads and writes; it writes kClassicMinor when it can.
inline constexpr int kProjectMinor = 5;
inline constexpr int kClassicMinor = 4;
// More named settings than any program will define: beyond this the block is damaged.
inline constexpr int kMaxBlockSettings = 4096;
// A larger major or minor number is taken for another kind of file.
inline constexpr int kMaxPlausibleVersion = 0xFFFF;
// The reason ParseProject gives for a stream that does not start as a project file at all.
inline constexpr const char* kNotProjectReason = "it is not a Folioweave project file";

// The stream's contents as stored, before any image is located again.
struct ProjectFileData {
  int m_nMajor = kProjectMajor;
  int m_nMinor = kProjectMinor;
  GallerySettings m_settings;  // m_images holds the stored paths, captions and groups
  std::string m_strRelThumbDir;
  std::string m_strRelImageDir;
  bool m_bHasGroups = false;
  // Bytes of a newer file after what this program understands; a save here drops them.
  std::size_t m_nUnreadBytes = 0;

  bool IsNewer() const {
    return m_nMajor > kProjectMajor || (m_nMajor == kProjectMajor && m_nMinor > kProjectMinor);
  }
  bool Has(int minorSince) const { return m_nMajor > 1 || m_nMinor >= minorSince; }
};

// The minor version StoreProject writes: kClassicMinor unless the settings block is needed.
int StoredMinor(const GallerySettings& settings);
void StoreProject(const GallerySettings& settings, const std::string& projectDir, ArchiveWriter& ar);

// False with *why set when the stream is not a whole project file, or holds what no project can: a
// negative image count, a flag or choice far outside its values (see kMaxChoice), an image list
// that would take more memory than kMemoryPerByte per byte of the stream (plus kMemorySlack), or a
// settings block that breaks the rules above, or a NUL byte in a field that names a file (folders,
// suffix, images).
bool ParseProject(ArchiveReader& ar, ProjectFileData* data, std::string* why);

}  // namespace fw
