/*
 * Gives tests a scratch directory of their own and whole-file reads and writes, the byte-vector
 * versions going through the string ones so that both use binary mode.
 */
#include "test_support.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace fw::test {

TempDir::TempDir() {
  // mkdtemp overwrites the six X's in place, so it needs this writable string.
  std::string templ = (std::filesystem::temp_directory_path() / "folioweave-test-XXXXXX").string();
  if (!mkdtemp(templ.data())) throw std::runtime_error("mkdtemp failed");
  m_strPath = templ + "/";
}

TempDir::~TempDir() {
  // With an error code, a failed removal is ignored rather than thrown out of the destructor.
  std::error_code ec;
  std::filesystem::remove_all(m_strPath, ec);
}

std::string ReadFile(const std::string& path) {
  // A file that cannot be opened reads as empty, with no error.
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

std::vector<uint8_t> ReadBytes(const std::string& path) {
  std::string s = ReadFile(path);
  return std::vector<uint8_t>(s.begin(), s.end());
}

void WriteFile(const std::string& path, const std::string& contents) {
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << contents;
}

void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
  WriteFile(path, std::string(bytes.begin(), bytes.end()));
}

bool FileExists(const std::string& path) { return std::filesystem::exists(path); }

std::string DataPath(const std::string& name) { return std::string(FOLIOWEAVE_TEST_DATA) + "/" + name; }

}  // namespace fw::test
