#include "pipeline/parallel_convert.h"

#include <unistd.h>

#include <algorithm>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <queue>
#include <system_error>
#include <thread>
#include <utility>

#include "base/system_resources.h"

namespace fw {

namespace {

// kDeferred: its Work declined to guess, and waits for the next Begin.
enum class Slot : uint8_t { kWaiting, kClaimed, kDeferred, kDone };

// What the threads of one run share; every member is guarded by m_mutex.
class ConvertRun {
 public:
  ConvertRun(ConvertStages& stages, const std::vector<int64_t>& costs, const std::function<bool()>& cancelled,
             int window, const std::vector<int64_t>& memory, int64_t budget,
             const std::function<void(int)>& memoryWait)
      : m_stages(stages),
        m_costs(costs),
        m_cancelled(cancelled),
        m_nCount(static_cast<int>(costs.size())),
        m_nWindow(window),
        m_memory(memory),
        m_nBudget(budget),
        m_memoryWait(memoryWait),
        m_slots(costs.size(), Slot::kWaiting),
        m_light(costs.size(), 0),
        m_errors(costs.size()) {}

  ~ConvertRun() {
    {
      std::lock_guard<std::mutex> lock(m_mutex);
      m_bStop = true;
    }
    m_workReady.notify_all();
    for (std::thread& worker : m_workers) worker.join();
  }

  bool Execute(int workers) {
    for (int k = 0; k < m_nCount; ++k) {
      {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (Cancelled()) return false;
      }
      m_stages.Begin(k);
      int available = 0;
      {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_nBegun = k;
        available = ReadmitDeferred();
        // The first answer (Yes To All, No To All) may already tell Work what to do for every image,
        // and which are light: the window is filled only after the first Begin.
        available += Admit();
      }
      // Workers start when there is something for them: a build that only keeps costs none.
      if (available > 0 && !m_bStarted) {
        m_bStarted = true;
        StartWorkers(workers);
      }
      WakeWorkers(available);
      AwaitWork(k);
      m_stages.Finish(k);
      {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_nNext = k + 1;
        // The window moved by one image, which one worker can take unless it is light.
        available = Admit();
      }
      if (available > 0 && !m_bStarted) {
        m_bStarted = true;
        StartWorkers(workers);
      }
      WakeWorkers(available);
    }
    return true;
  }

 private:
  struct ByCost {
    const std::vector<int64_t>* m_pCosts;
    bool operator()(int a, int b) const {
      const int64_t ca = (*m_pCosts)[static_cast<size_t>(a)], cb = (*m_pCosts)[static_cast<size_t>(b)];
      return ca != cb ? ca < cb : a > b;  // the top of the queue is the costliest, then the earliest
    }
  };

  // Under the lock. The caller's test may reset what it tests, so its first true is kept.
  bool Cancelled() {
    if (!m_bCancelled && m_cancelled && m_cancelled()) m_bCancelled = true;
    return m_bCancelled;
  }

  bool InWindow(int k) const { return k < m_nNext + m_nWindow; }

  int64_t MemoryOf(int k) const {
    return static_cast<size_t>(k) < m_memory.size() ? std::max<int64_t>(m_memory[static_cast<size_t>(k)], 0)
                                                    : 0;
  }

  // Under the lock: image k may start now. Nothing else starts while the build thread waits for
  // memory for the image whose turn it is, so that the running ones drain and it gets its turn.
  bool Fits(int k, bool turn) const {
    if (m_nBudget <= 0) return true;
    if (m_nStarved >= 0 && !turn) return false;
    return m_nRunning == 0 || m_nInUse + MemoryOf(k) <= m_nBudget;
  }

  void WaitingForMemory(int k) {
    m_bMemoryWaited = true;
    if (m_memoryWait) m_memoryWait(k);
  }

  void StartWorkers(int workers) {
    workers = std::min(workers, m_nCount - 1);
    try {
      for (int i = 0; i < workers; ++i) m_workers.emplace_back([this] { WorkerLoop(); });
    } catch (const std::system_error&) {
      // Fewer threads than asked for: the build thread and whoever started do the work.
    }
  }

  // Under the lock: runs Work(k) unlocked and records its end.
  void RunWork(std::unique_lock<std::mutex>& lock, int k) {
    m_slots[static_cast<size_t>(k)] = Slot::kClaimed;
    const int begunBefore = m_nBegun;
    const bool begun = k <= begunBefore;
    m_nInUse += MemoryOf(k);
    ++m_nRunning;
    lock.unlock();
    std::exception_ptr error;
    bool settled = true;
    try {
      settled = m_stages.Work(k, begun) || begun;
    } catch (...) {
      error = std::current_exception();
    }
    lock.lock();
    m_nInUse -= MemoryOf(k);
    --m_nRunning;
    // Memory given back may let an image start that waited for it.
    const bool unblocks = m_nBudget > 0 && m_bMemoryWaited;
    if (!settled) {
      // A Begin that ran meanwhile may already settle it (and if it was its own, it must be taken).
      m_slots[static_cast<size_t>(k)] = Slot::kDeferred;
      m_deferred.push_back(k);
      const int readmitted = m_nBegun != begunBefore ? ReadmitDeferred() : 0;
      if (readmitted > 0 || unblocks) {
        WakeBuildThread();
        WakeWorkers(unblocks ? m_nIdleWorkers : readmitted);
      }
      return;
    }
    m_slots[static_cast<size_t>(k)] = Slot::kDone;
    m_errors[static_cast<size_t>(k)] = error;
    // Only the image whose turn it is holds the build thread up; other ends matter to it, and to the
    // idle workers, only when they free memory.
    if (k == m_nNext || unblocks) WakeBuildThread();
    if (unblocks) {
      m_bMemoryWaited = false;
      WakeWorkers(m_nIdleWorkers);
    }
  }

  // Under the lock or not: one wake per image that became available, never every thread for each.
  void WakeWorkers(int images) {
    if (images <= 0) return;
    if (images == 1)
      m_workReady.notify_one();
    else
      m_workReady.notify_all();
  }
  void WakeBuildThread() { m_buildWake.notify_one(); }

  // Under the lock: a Begin has run, which may settle what deferred Work could not guess.
  int ReadmitDeferred() {
    const int count = static_cast<int>(m_deferred.size());
    for (int k : m_deferred) {
      m_slots[static_cast<size_t>(k)] = Slot::kWaiting;
      m_queue.push(k);
      m_nLowest = std::min(m_nLowest, k);
    }
    m_deferred.clear();
    return count;
  }

  // Under the lock: takes the images that came inside the window, the light ones aside, into the
  // workers' queue; returns how many it took there. Not before the first Begin has returned.
  int Admit() {
    int queued = 0;
    while (m_nBegun >= 0 && m_nAdmitted < m_nCount && InWindow(m_nAdmitted)) {
      const int k = m_nAdmitted++;
      if (m_stages.IsLight(k)) {
        m_light[static_cast<size_t>(k)] = 1;
      } else {
        m_queue.push(k);
        ++queued;
      }
    }
    return queued;
  }

  // Under the lock: the costliest waiting image inside the window that fits beside those running,
  // or -1 (*starved set when one was waiting but none fitted).
  int TakeCostliest(bool* starved) {
    Admit();
    std::vector<int> tooLarge;
    int taken = -1;
    while (!m_queue.empty()) {
      const int k = m_queue.top();
      m_queue.pop();
      if (m_slots[static_cast<size_t>(k)] != Slot::kWaiting) continue;
      if (Fits(k, false)) {
        taken = k;
        break;
      }
      tooLarge.push_back(k);
    }
    for (int k : tooLarge) m_queue.push(k);
    *starved = taken < 0 && !tooLarge.empty();
    if (*starved) WaitingForMemory(tooLarge.front());
    return taken;
  }

  // Under the lock: the earliest waiting image inside the window that fits, or -1. A light one waits
  // for its turn.
  int TakeEarliest() {
    Admit();
    while (m_nLowest < m_nCount && m_slots[static_cast<size_t>(m_nLowest)] != Slot::kWaiting) ++m_nLowest;
    int tooLarge = -1;
    for (int k = m_nLowest; k < m_nAdmitted && InWindow(k); ++k) {
      if (m_slots[static_cast<size_t>(k)] != Slot::kWaiting || m_light[static_cast<size_t>(k)]) continue;
      if (Fits(k, false)) return k;
      if (tooLarge < 0) tooLarge = k;
    }
    if (tooLarge >= 0) WaitingForMemory(tooLarge);
    return -1;
  }

  void WorkerLoop() {
    std::unique_lock<std::mutex> lock(m_mutex);
    while (!m_bStop) {
      if (Cancelled()) return;
      bool starved = false;
      const int k = TakeCostliest(&starved);
      if (k >= 0) {
        RunWork(lock, k);
        continue;
      }
      // Nothing left to take (deferred images come back through the queue).
      if (!starved && m_nAdmitted == m_nCount && m_queue.empty() && m_deferred.empty()) return;
      ++m_nIdleWorkers;
      m_workReady.wait(lock);
      --m_nIdleWorkers;
    }
  }

  // The build thread's wait for Work(k): it runs Work(k) itself when no worker has taken it, and the
  // next waiting images while a worker has.
  void AwaitWork(int k) {
    std::unique_lock<std::mutex> lock(m_mutex);
    while (m_slots[static_cast<size_t>(k)] != Slot::kDone) {
      if (m_slots[static_cast<size_t>(k)] == Slot::kWaiting) {
        if (Fits(k, true)) {
          m_nStarved = -1;
          RunWork(lock, k);
          continue;
        }
        // Its turn has come: let what runs finish, and start nothing else meanwhile.
        m_nStarved = k;
        WaitingForMemory(k);
        m_buildWake.wait(lock);
        continue;
      }
      const int j = Cancelled() ? -1 : TakeEarliest();
      if (j >= 0)
        RunWork(lock, j);
      else
        m_buildWake.wait(lock);
    }
    if (std::exception_ptr error = m_errors[static_cast<size_t>(k)]) {
      lock.unlock();
      std::rethrow_exception(error);
    }
  }

  ConvertStages& m_stages;
  const std::vector<int64_t>& m_costs;
  const std::function<bool()>& m_cancelled;
  const int m_nCount;
  const int m_nWindow;
  const std::vector<int64_t>& m_memory;
  const int64_t m_nBudget;
  const std::function<void(int)>& m_memoryWait;

  std::mutex m_mutex;
  // Two conditions, so that a hand-off wakes the one thread it concerns: the workers wait for an image
  // to take (the window moved, a deferred image came back, memory was freed, or stop); the build
  // thread for its turn's Work to end or come back, or for memory.
  std::condition_variable m_workReady;
  std::condition_variable m_buildWake;
  int m_nIdleWorkers = 0;
  bool m_bMemoryWaited = false;  // an image had to wait for memory since memory was last freed
  std::vector<Slot> m_slots;
  std::vector<uint8_t> m_light;  // admitted as light: only the build thread runs it, on its turn
  std::vector<std::exception_ptr> m_errors;
  std::priority_queue<int, std::vector<int>, ByCost> m_queue{ByCost{&m_costs}};
  std::vector<int> m_deferred;
  int m_nAdmitted = 0;   // images 0 .. m_nAdmitted - 1 have entered m_queue
  int m_nLowest = 0;     // no waiting image lies below this one
  int m_nNext = 0;       // the first image not yet finished
  int m_nBegun = -1;     // the last image whose Begin has returned
  int64_t m_nInUse = 0;  // the estimates of the Work running now
  int m_nRunning = 0;
  int m_nStarved = -1;  // the image whose turn it is, while it waits for memory
  bool m_bCancelled = false;
  bool m_bStop = false;
  bool m_bStarted = false;  // build thread only
  std::vector<std::thread> m_workers;
};

}  // namespace

ParallelConvert::ParallelConvert(int jobs)
    : m_nJobs(jobs < 1 ? CoreCount() : jobs), m_nMemoryBudget(DefaultMemoryBudget()) {
  m_nWindow = std::max(64, 4 * m_nJobs);
}

int64_t ParallelConvert::DefaultMemoryBudget() {
  const long pages = sysconf(_SC_PHYS_PAGES);
  const long pageSize = sysconf(_SC_PAGE_SIZE);
  if (pages <= 0 || pageSize <= 0) return int64_t{2} << 30;
  return int64_t{pages} * pageSize / 4;
}

int ParallelConvert::CoreCount() { return UsableCoreCount(); }

bool ParallelConvert::Run(ConvertStages& stages, const std::vector<int64_t>& costs,
                          const std::function<bool()>& cancelled, const std::vector<int64_t>& memory) {
  ConvertRun run(stages, costs, cancelled, m_nWindow, memory, m_nMemoryBudget, m_memoryWait);
  // The build thread is one of the jobs.
  return run.Execute(m_nJobs - 1);
}

}  // namespace fw
