#include "base/paths.h"

#include <algorithm>
#include <cctype>
#include <filesystem>

namespace fw {

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

PathParts SplitPath(const std::string& path) {
  PathParts parts;
  std::size_t pos = 0;
  if (path.size() >= 2 && path[1] == ':') {
    parts.m_strDrive = path.substr(0, 2);
    pos = 2;
  }
  std::size_t lastSep = path.find_last_of("\\/");
  // A separator inside the two drive characters, as in "/:", must not count, or the length below
  // would wrap around.
  if (lastSep != std::string::npos && lastSep >= pos) {
    parts.m_strDir = path.substr(pos, lastSep + 1 - pos);
    pos = lastSep + 1;
  }
  std::string rest = path.substr(pos);
  std::size_t dot = rest.rfind('.');
  // Only the last dot splits: "a.tar.gz" gives "a.tar" and ".gz", while ".profile" gives an empty
  // base.
  if (dot == std::string::npos) {
    parts.m_strBase = rest;
  } else {
    parts.m_strBase = rest.substr(0, dot);
    parts.m_strExt = rest.substr(dot);
  }
  return parts;
}

bool IsAbsolutePath(const std::string& path) {
  return (path.size() >= 2 && path[1] == ':') || (!path.empty() && path[0] == '/');
}

void SkipCommonDirs(const std::string& path, std::size_t& pathPos, const std::string& base,
                    std::size_t& basePos) {
  // Positions advance only by whole directories, separator included, so "/a/bc/" and "/a/bd/x"
  // share "/a/" and not "/a/b".
  while (basePos < base.size()) {
    std::size_t sep = base.find_first_of("\\/", basePos);
    if (sep == std::string::npos) return;
    std::size_t len = sep + 1 - basePos;
    if (pathPos + len > path.size()) return;
    for (std::size_t i = 0; i < len; ++i) {
      unsigned char a = static_cast<unsigned char>(path[pathPos + i]);
      unsigned char b = static_cast<unsigned char>(base[basePos + i]);
      if (std::tolower(a) != std::tolower(b)) return;
    }
    pathPos += len;
    basePos += len;
  }
}

RelativeTailResult RelativeTail(const std::string& path, const std::string& base) {
  std::size_t pathPos = 0;
  std::size_t basePos = 0;
  SkipCommonDirs(path, pathPos, base, basePos);
  if (pathPos == 0) return {path, 0};
  // Each separator left in the base is one directory to climb: from "/a/b/c/" to "/a/x.jpg",
  // "b/c/" remains, giving depth 2 and "../../x.jpg".
  int depth = static_cast<int>(
      std::count_if(base.begin() + static_cast<std::ptrdiff_t>(basePos), base.end(), IsSeparator));
  return {path.substr(pathPos), depth};
}

std::string MakeRelativePath(const std::string& path, const std::string& base) {
  RelativeTailResult rel = RelativeTail(path, base);
  std::string result;
  for (int i = 0; i < rel.m_nDepth; ++i) result += "../";
  return result + rel.m_strTail;
}

std::string ResolveRelativePath(const std::string& base, const std::string& stored) {
  if (IsAbsolutePath(stored)) return stored;
  if (base.empty()) return stored;
  // n is the index of the last base character kept. With base "/a/b/" and stored "../x.jpg" it
  // moves from 4 to 2, giving "/a/x.jpg".
  std::size_t n = base.size() - 1;
  std::size_t start = 0;
  while (stored.size() - start >= 3 && stored[start] == '.' && stored[start + 1] == '.' &&
         IsSeparator(stored[start + 2])) {
    start += 3;
    if (n > 0) {
      std::size_t prev = base.find_last_of("\\/", n - 1);
      // With no earlier separator n stays put, so surplus "../" pieces are dropped.
      if (prev != std::string::npos) n = prev;
    }
  }
  return base.substr(0, n + 1) + stored.substr(start);
}

std::string WithTrailingSeparator(std::string dir) {
  if (dir.empty() || !IsSeparator(dir.back())) dir += kNativeSeparator;
  return dir;
}

std::string ParentPath(const std::string& path) { return std::filesystem::path(path).parent_path().string(); }

std::string ParentFolderName(const std::string& path) {
  return std::filesystem::path(path).parent_path().filename().string();
}

std::string LexicallyNormal(const std::string& path) {
  return std::filesystem::path(path).lexically_normal().string();
}

}  // namespace fw
