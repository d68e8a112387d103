#include "base/file_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

#include "base/file_system.h"

namespace fw {

FileLock::~FileLock() { Unlock(); }

FileLock::FileLock(FileLock&& other) noexcept : m_fd(std::exchange(other.m_fd, -1)) {}

FileLock& FileLock::operator=(FileLock&& other) noexcept {
  if (this != &other) {
    Unlock();
    m_fd = std::exchange(other.m_fd, -1);
  }
  return *this;
}

void FileLock::Unlock() {
  if (m_fd < 0) return;
  close(m_fd);  // closing the last descriptor of the open file releases the flock
  m_fd = -1;
}

FileLock::Result FileLock::Lock(const std::string& path, bool bWait, std::string* why) {
  Unlock();
  const std::string native = NativePath(path);
  for (;;) {
    // O_NONBLOCK so that a FIFO in the file's place does not hang the open.
    int fd = open(native.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
      *why = std::strerror(errno);
      return Result::kFailed;
    }
    int rc;
    do {
      rc = flock(fd, LOCK_EX | (bWait ? 0 : LOCK_NB));
    } while (rc != 0 && errno == EINTR);
    if (rc != 0) {
      int error = errno;
      close(fd);
      if (error == EWOULDBLOCK) return Result::kBusy;
      *why = std::strerror(error);
      return Result::kFailed;
    }
    // The holder before us may have saved, putting a new file under the name: lock that one instead.
    struct stat held {};
    struct stat named {};
    if (fstat(fd, &held) == 0 && stat(native.c_str(), &named) == 0 && held.st_dev == named.st_dev &&
        held.st_ino == named.st_ino) {
      m_fd = fd;
      return Result::kLocked;
    }
    close(fd);
  }
}

}  // namespace fw
