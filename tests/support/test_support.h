#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace fw::test {

// A fresh directory under the temporary directory, removed with everything in it on destruction.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  // The directory, ending in "/".
  const std::string& path() const { return m_strPath; }
  std::string operator/(const std::string& name) const { return m_strPath + name; }

 private:
  std::string m_strPath;
};

std::string ReadFile(const std::string& path);
std::vector<uint8_t> ReadBytes(const std::string& path);
void WriteFile(const std::string& path, const std::string& contents);
void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes);
bool FileExists(const std::string& path);

// tests/data/<name>
std::string DataPath(const std::string& name);

}  // namespace fw::test
