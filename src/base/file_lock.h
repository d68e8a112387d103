#pragma once

#include <string>

namespace fw {

// An advisory lock (flock) on a file that is read, changed and saved again, so that two programs
// changing it at once take turns instead of one losing the other's change. Saving replaces the file
// by renaming a new one over it, so a lock taken on the replaced file is dropped and taken again on
// the file that now has the name. Released when the object goes.
class FileLock {
 public:
  FileLock() = default;
  ~FileLock();
  FileLock(FileLock&& other) noexcept;
  FileLock& operator=(FileLock&& other) noexcept;
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;

  enum class Result { kLocked, kBusy, kFailed };
  // Takes the lock on the file at path; with bWait it waits for another holder, else it returns
  // kBusy at once. kFailed with *why set when the file cannot be opened.
  Result Lock(const std::string& path, bool bWait, std::string* why);
  void Unlock();
  bool IsLocked() const { return m_fd >= 0; }

 private:
  int m_fd = -1;
};

}  // namespace fw
