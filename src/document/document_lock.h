#pragma once

#include <atomic>
#include <mutex>

namespace fw {

// A handle on the document's mutex whose acquired flag any thread may read without waiting.
// Only the build worker locks it; the UI thread only reads IsAcquired().
class DocumentLock {
 public:
  explicit DocumentLock(std::mutex& mutex) : m_mutex(mutex) {}
  ~DocumentLock() {
    if (IsAcquired()) Unlock();
  }
  DocumentLock(const DocumentLock&) = delete;
  DocumentLock& operator=(const DocumentLock&) = delete;

  void Lock() {
    m_mutex.lock();
    m_bAcquired.store(true);
  }
  void Unlock() {
    m_bAcquired.store(false);
    m_mutex.unlock();
  }
  bool IsAcquired() const { return m_bAcquired.load(); }

 private:
  std::mutex& m_mutex;
  std::atomic<bool> m_bAcquired{false};
};

// Holds the handle for one scope.
class DocumentLockGuard {
 public:
  explicit DocumentLockGuard(DocumentLock& lock) : m_lock(lock) { m_lock.Lock(); }
  ~DocumentLockGuard() { m_lock.Unlock(); }
  DocumentLockGuard(const DocumentLockGuard&) = delete;
  DocumentLockGuard& operator=(const DocumentLockGuard&) = delete;

 private:
  DocumentLock& m_lock;
};

}  // namespace fw
