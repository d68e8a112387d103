/*
 * Reports free memory, free disk space and the number of cores a build can use, from Linux system
 * calls and the files under /proc and /sys. The Parse functions work on text alone, apart from the
 * reading of files. Both memory and disk figures can pass through FreeKb, which turns block counts
 * into kB. UsableCoreCount takes the CPU affinity first and then lowers it to the cgroup quota.
 */
#include "base/system_resources.h"

#include <sched.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/sysinfo.h>

#include <algorithm>
#include <charconv>
#include <climits>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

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
        // Stops while value * 10 + 9 still fits, so no digit can overflow the sum.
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
  // Reached when /proc/meminfo cannot be opened or yields no figure; freeram counts units of
  // mem_unit bytes.
  struct sysinfo info {};
  if (sysinfo(&info) != 0) return std::nullopt;
  return FreeKb(info.freeram, info.mem_unit);
}

uint64_t FreeKb(uint64_t nBlocks, uint64_t nBlockSize) {
  // (q × 1024 + r) × size / 1024 = q × size + r × size / 1024, exact when rounded down.
  uint64_t q = nBlocks / 1024, r = nBlocks % 1024;
  uint64_t whole = 0, part = 0;
  // Overflow saturates at the largest value instead of wrapping to a small one. For 3000 blocks of
  // 4096 bytes, q is 2 and r is 952, so 8192 + 3808 gives 12000 kB.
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
  // f_bavail leaves out blocks reserved for privileged users and is counted in f_frsize units;
  // f_bsize stands in when that is zero.
  space.m_nFreeKb = FreeKb(fs.f_bavail, fs.f_frsize ? fs.f_frsize : fs.f_bsize);
  // The mount point: climb while the parent lies on the same device.
  char* real = realpath(dir.c_str(), nullptr);
  // The climb below cuts names off the path, which reaches the true parent only once symbolic
  // links are resolved.
  if (!real) return std::nullopt;
  std::string path = real;
  free(real);
  struct stat here {};
  if (stat(path.c_str(), &here) != 0) return std::nullopt;
  while (path != "/") {
    size_t slash = path.find_last_of('/');
    // A slash at index 0 means the parent is the root, which substr would turn into an empty
    // string.
    std::string parent = slash == 0 ? "/" : path.substr(0, slash);
    struct stat up {};
    if (stat(parent.c_str(), &up) != 0 || up.st_dev != here.st_dev) break;
    path = parent;
  }
  space.m_strMountPoint = path;
  return space;
}

// A result of 0 means no limit. Text that is not wholly a number, such as "max", becomes -1 and
// ends there, as does a negative quota.
int ParseCgroupCpuLimit(std::string_view quota, std::string_view period) {
  auto number = [](std::string_view text) -> long long {
    long long value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    return ec == std::errc() && end == text.data() + text.size() ? value : -1;
  };
  const long long q = number(quota), p = number(period);
  if (q <= 0 || p <= 0) return 0;
  // Rounds up, so a quota of 150000 over a period of 100000 gives 2 cores; the cap keeps the cast
  // within int.
  return static_cast<int>(std::min<long long>(q / p + (q % p != 0), 1 << 20));
}

int ParseCgroupCpuMax(std::string_view cpuMax) {
  while (!cpuMax.empty() && (cpuMax.back() == '\n' || cpuMax.back() == ' ')) cpuMax.remove_suffix(1);
  // The first field is the quota and the second the period; a trailing newline would make the
  // period fail to parse.
  const std::size_t space = cpuMax.find(' ');
  if (space == std::string_view::npos) return 0;
  return ParseCgroupCpuLimit(cpuMax.substr(0, space), cpuMax.substr(space + 1));
}

int UsableCoreCount() {
  // A build started under taskset, or in a container with a CPU quota, gets fewer cores than the
  // machine has, and every thread beyond them only waits.
  int cores = 0;
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof(set), &set) == 0) cores = CPU_COUNT(&set);
  if (cores <= 0) cores = static_cast<int>(std::thread::hardware_concurrency());
  // A file that cannot be opened gives an empty line, which the parsers turn into 0.
  auto firstLine = [](const char* path) {
    std::ifstream in(path);
    std::string line;
    std::getline(in, line);
    return line;
  };
  // The single cgroup v2 file is tried first, and the v1 pair only when it sets no limit.
  int limit = ParseCgroupCpuMax(firstLine("/sys/fs/cgroup/cpu.max"));
  if (limit == 0)
    limit = ParseCgroupCpuLimit(firstLine("/sys/fs/cgroup/cpu/cpu.cfs_quota_us"),
                                firstLine("/sys/fs/cgroup/cpu/cpu.cfs_period_us"));
  if (limit > 0 && limit < cores) cores = limit;
  // hardware_concurrency may return 0 when the count is unknown, so at least one core is reported.
  return cores < 1 ? 1 : cores;
}

}  // namespace fw
