#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace fw {

// The two live figures of the About box. Each is nothing when it cannot be read.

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

}  // namespace fw
