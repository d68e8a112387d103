#include "document/paths.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>

namespace fw {

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

// The four parts joined again give the path back: C:\pics\a.b.jpg splits into C:, \pics\, a.b and
// .jpg. The directory keeps its final separator and the extension its dot.
PathParts SplitPath(const std::string& path) {
  PathParts parts;
  std::size_t pos = 0;
  if (path.size() >= 2 && path[1] == ':') {
    parts.m_strDrive = path.substr(0, 2);
    pos = 2;
  }
  std::size_t lastSep = path.find_last_of("\\/");
  // A separator before pos, as in "/:x", would make the length below wrap around.
  if (lastSep != std::string::npos && lastSep >= pos) {
    parts.m_strDir = path.substr(pos, lastSep + 1 - pos);
    pos = lastSep + 1;
  }
  std::string rest = path.substr(pos);
  std::size_t dot = rest.rfind('.');
  if (dot == std::string::npos) {
    parts.m_strBase = rest;
  } else {
    parts.m_strBase = rest.substr(0, dot);
    parts.m_strExt = rest.substr(dot);
  }
  return parts;
}

// A drive prefix counts as absolute even without a separator after it; a leading backslash alone
// does not.
bool IsAbsolutePath(const std::string& path) {
  return (path.size() >= 2 && path[1] == ':') || (!path.empty() && path[0] == '/');
}

std::string NativePath(const std::string& path) {
  std::string native = path;
  std::replace(native.begin(), native.end(), '\\', '/');
  return native;
}

static bool CanOpenForReading(const std::string& path) {
  std::string native = NativePath(path);
  struct stat st;
  // A directory opens with fopen on Linux but is no image.
  if (stat(native.c_str(), &st) != 0 || S_ISDIR(st.st_mode)) return false;
  std::FILE* f = std::fopen(native.c_str(), "rb");
  if (!f) return false;
  std::fclose(f);
  return true;
}

bool ImageFileExists(const std::string& path, const std::string& directory) {
  return CanOpenForReading(IsAbsolutePath(path) ? path : directory + path);
}

// Moves both positions past the leading directories the two strings share, one whole directory at
// a time, so /ab/ and /abc/ share only the root. Letter case is ignored, but the separators must
// be the same character.
void SkipCommonDirs(const std::string& path, std::size_t& pathPos, const std::string& base,
                    std::size_t& basePos) {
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
  // Nothing in common, such as another drive: no number of ../ steps leads there, so the path
  // stays whole.
  if (pathPos == 0) return {path, 0};
  // Each separator left in base is one directory to climb. For /a/b/c.jpg against /a/d/e/ the rest
  // is d/e/, so the depth is 2 and the tail b/c.jpg, which MakeRelativePath joins as
  // ../../b/c.jpg.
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

// Takes n as the index of base's final separator and moves it back one directory per leading ../.
// With base /a/d/e/ and ../../b/c.jpg, n goes 6, 4, 2, giving /a/b/c.jpg. Steps beyond the root
// are dropped.
std::string ResolveRelativePath(const std::string& base, const std::string& stored) {
  if (IsAbsolutePath(stored)) return stored;
  if (base.empty()) return stored;
  std::size_t n = base.size() - 1;
  std::size_t start = 0;
  while (stored.size() - start >= 3 && stored[start] == '.' && stored[start + 1] == '.' &&
         IsSeparator(stored[start + 2])) {
    start += 3;
    if (n > 0) {
      std::size_t prev = base.find_last_of("\\/", n - 1);
      if (prev != std::string::npos) n = prev;
    }
  }
  return base.substr(0, n + 1) + stored.substr(start);
}

// Makes each level below root in turn, since mkdir creates one level only; root itself must exist.
// Levels already there just make mkdir fail, and the loop goes on.
void CreateDirectoryPath(const std::string& root, const std::string& subPath) {
  std::string accumulated = root;
  std::size_t start = 0;
  while (start < subPath.size()) {
    // After the first piece, start is on a separator; searching from start would find it again and
    // never advance.
    std::size_t next = subPath.find_first_of("\\/", start + 1);
    std::size_t end = next == std::string::npos ? subPath.size() : next;
    accumulated += subPath.substr(start, end - start);
    ::mkdir(NativePath(accumulated).c_str(), 0777);
    start = end;
  }
}

static bool EndsWithNoCase(const std::string& name, const std::string& ext) {
  if (name.size() < ext.size()) return false;
  for (std::size_t i = 0; i < ext.size(); ++i) {
    unsigned char a = static_cast<unsigned char>(name[name.size() - ext.size() + i]);
    unsigned char b = static_cast<unsigned char>(ext[i]);
    if (std::tolower(a) != std::tolower(b)) return false;
  }
  return true;
}

static bool StartsWithNoCase(const std::string& name, const std::string& prefix) {
  if (name.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(name[i])) !=
        std::tolower(static_cast<unsigned char>(prefix[i])))
      return false;
  }
  return true;
}

std::vector<std::string> ListFilesMatching(const std::string& prefix, const std::string& ext) {
  // The pattern is prefix + "*" + ext: the directory is what precedes the last separator, and a
  // prefix without a final separator also restricts the names, as a wildcard listing would.
  std::string native = NativePath(prefix);
  std::size_t sep = native.find_last_of('/');
  std::string directory = sep == std::string::npos ? "" : native.substr(0, sep + 1);
  std::string namePrefix = sep == std::string::npos ? native : native.substr(sep + 1);
  std::vector<std::string> names;
  DIR* dir = ::opendir(directory.empty() ? "." : directory.c_str());
  if (!dir) return names;
  while (dirent* entry = ::readdir(dir)) {
    std::string name = entry->d_name;
    // The length test keeps prefix and extension from overlapping: "ab" with "b.jpg" must not
    // match ab.jpg.
    if (name.size() < namePrefix.size() + ext.size() || !StartsWithNoCase(name, namePrefix) ||
        !EndsWithNoCase(name, ext))
      continue;
    struct stat st;
    if (::stat((directory + name).c_str(), &st) == 0 && S_ISDIR(st.st_mode)) continue;
    names.push_back(name);
  }
  ::closedir(dir);
  // readdir returns names in no set order; sorting makes the list repeatable.
  std::sort(names.begin(), names.end());
  return names;
}

static std::string WithTrailingSeparator(std::string dir) {
  if (dir.empty() || !IsSeparator(dir.back())) dir += kNativeSeparator;
  return dir;
}

std::string HomeDirectory() {
  const char* home = std::getenv("HOME");
  return home && *home ? WithTrailingSeparator(home) : "/";
}

std::string TemporaryDirectory() {
  const char* tmp = std::getenv("TMPDIR");
  return tmp && *tmp ? WithTrailingSeparator(tmp) : "/tmp/";
}

}  // namespace fw
