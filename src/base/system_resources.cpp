#include "base/system_resources.h"

#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/sysinfo.h>

#include <climits>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace fw {

std::optional<uint64_t> ParseMemAvailableKb(std::string_view meminfo) {
  constexpr std::string_view kKey = "MemAvailable:";
  size_t at = 0;
  while (at < meminfo.size()) {
    size_t end = meminfo.find('\n', at);
    std::string_view line =
        meminfo.substr(at, end == std::string_view::npos ? std::string_view::npos : end - at);
    if (line.substr(0, kKey.size()) == kKey) {
      std::string rest(line.substr(kKey.size()));
      size_t i = rest.find_first_of("0123456789");
      if (i == std::string::npos) return std::nullopt;
      uint64_t value = 0;
      for (; i < rest.size() && rest[i] >= '0' && rest[i] <= '9'; ++i) {
        if (value > (UINT64_MAX - 9) / 10) return std::nullopt;
        value = value * 10 + static_cast<uint64_t>(rest[i] - '0');
      }
      return value;  // the kernel gives it in kB already
    }
    if (end == std::string_view::npos) break;
    at = end + 1;
  }
  return std::nullopt;
}

std::optional<uint64_t> FreeMemoryKb() {
  std::ifstream in("/proc/meminfo");
  if (in) {
    std::ostringstream text;
    text << in.rdbuf();
    if (std::optional<uint64_t> kb = ParseMemAvailableKb(text.str())) return kb;
  }
  struct sysinfo info {};
  if (sysinfo(&info) != 0) return std::nullopt;
  return FreeKb(info.freeram, info.mem_unit);
}

uint64_t FreeKb(uint64_t nBlocks, uint64_t nBlockSize) {
  // (q × 1024 + r) × size / 1024 = q × size + r × size / 1024, exact when rounded down.
  uint64_t q = nBlocks / 1024, r = nBlocks % 1024;
  uint64_t whole = 0, part = 0;
  if (__builtin_mul_overflow(q, nBlockSize, &whole)) return UINT64_MAX;
  if (__builtin_mul_overflow(r, nBlockSize, &part)) return UINT64_MAX;
  uint64_t sum = 0;
  if (__builtin_add_overflow(whole, part / 1024, &sum)) return UINT64_MAX;
  return sum;
}

std::optional<DiskSpace> FreeDiskSpace(const std::string& dir) {
  struct statvfs fs {};
  if (statvfs(dir.c_str(), &fs) != 0) return std::nullopt;
  DiskSpace space;
  space.m_nFreeKb = FreeKb(fs.f_bavail, fs.f_frsize ? fs.f_frsize : fs.f_bsize);
  // The mount point: climb while the parent lies on the same device.
  char* real = realpath(dir.c_str(), nullptr);
  if (!real) return std::nullopt;
  std::string path = real;
  free(real);
  struct stat here {};
  if (stat(path.c_str(), &here) != 0) return std::nullopt;
  while (path != "/") {
    size_t slash = path.find_last_of('/');
    std::string parent = slash == 0 ? "/" : path.substr(0, slash);
    struct stat up {};
    if (stat(parent.c_str(), &up) != 0 || up.st_dev != here.st_dev) break;
    path = parent;
  }
  space.m_strMountPoint = path;
  return space;
}

}  // namespace fw
