#pragma once

#include <cstddef>
#include <string>

namespace fw {

// Paths are byte strings. "\\" and "/" both separate wherever a path is split or compared; the
// program itself builds paths with the native "/". Nothing here touches the file system.
inline constexpr char kNativeSeparator = '/';

struct PathParts {
  std::string m_strDrive;  // "D:" or empty
  std::string m_strDir;    // up to and including the last separator
  std::string m_strBase;   // before the last "."
  std::string m_strExt;    // from the last "." on, dot included
};

PathParts SplitPath(const std::string& path);

// A drive ("D:...") or a leading "/".
bool IsAbsolutePath(const std::string& path);
bool IsSeparator(char c);

// Advances both positions over the leading directories the two share, ignoring letter case.
void SkipCommonDirs(const std::string& path, std::size_t& pathPos, const std::string& base,
                    std::size_t& basePos);

struct RelativeTailResult {
  std::string m_strTail;
  int m_nDepth = 0;  // directories left in the base after the common part
};
RelativeTailResult RelativeTail(const std::string& path, const std::string& base);

// "../" once per directory to climb, then the tail; an unrelated path comes back unchanged.
std::string MakeRelativePath(const std::string& path, const std::string& base);
std::string ResolveRelativePath(const std::string& base, const std::string& stored);

// The directory with a separator at its end.
std::string WithTrailingSeparator(std::string dir);

// For a path as a person typed it, "/" its only separator, as std::filesystem spells the pieces: the
// path without its last piece ("/a/b" for "/a/b/c.jpg" and for "/a/b/"), the name of the folder it
// lies in ("b" for "/a/b/c.jpg"), and the path with "." and ".." pieces and doubled separators resolved
// by name.
std::string ParentPath(const std::string& path);
std::string ParentFolderName(const std::string& path);
std::string LexicallyNormal(const std::string& path);

}  // namespace fw
