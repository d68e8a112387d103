#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace fw {

// What the machine offers this process: the About box's two live figures (each nothing when it
// cannot be read) and the cores a build may use.

// The machine's available memory in KB: MemAvailable of /proc/meminfo, else sysinfo's free memory.
std::optional<uint64_t> FreeMemoryKb();
// MemAvailable from the text of /proc/meminfo.
std::optional<uint64_t> ParseMemAvailableKb(std::string_view meminfo);

struct DiskSpace {
  uint64_t m_nFreeKb = 0;
  std::string m_strMountPoint;  // the file system's mount point, in place of a drive letter
};
// The space free for this user on the file system that holds the directory.
std::optional<DiskSpace> FreeDiskSpace(const std::string& dir);
// blocks × block size / 1024, rounded down, without overflowing on the way.
uint64_t FreeKb(uint64_t nBlocks, uint64_t nBlockSize);

// The cores this process may run on: its CPU affinity, lowered to its cgroup's CPU quota; at least 1.
int UsableCoreCount();
// A cgroup CPU limit in whole cores, rounded up, or 0 for none: the text of cgroup v2's cpu.max
// ("max 100000", "150000 100000"), or v1's quota and period.
int ParseCgroupCpuLimit(std::string_view quota, std::string_view period);
int ParseCgroupCpuMax(std::string_view cpuMax);

}  // namespace fw
