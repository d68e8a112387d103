#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace fw {

// An event that stays set until one waiter (or one test) takes it, then resets itself.
class AutoResetEvent {
 public:
  void Set() {
    {
      std::lock_guard<std::mutex> lock(m_mutex);
      m_bSet = true;
    }
    m_cv.notify_one();
  }
  void Reset() {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_bSet = false;
  }
  // Tests without waiting; a set event is reset by being seen.
  bool TryWait() {
    std::lock_guard<std::mutex> lock(m_mutex);
    bool wasSet = m_bSet;
    m_bSet = false;
    return wasSet;
  }
  void Wait() {
    std::unique_lock<std::mutex> lock(m_mutex);
    m_cv.wait(lock, [this] { return m_bSet; });
    m_bSet = false;
  }
  bool WaitFor(std::chrono::milliseconds timeout) {
    std::unique_lock<std::mutex> lock(m_mutex);
    if (!m_cv.wait_for(lock, timeout, [this] { return m_bSet; })) return false;
    m_bSet = false;
    return true;
  }

 private:
  std::mutex m_mutex;
  std::condition_variable m_cv;
  bool m_bSet = false;
};

}  // namespace fw
