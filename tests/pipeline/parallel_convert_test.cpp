#include "pipeline/parallel_convert.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <fstream>
#include <memory>
#include <mutex>
#include <random>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "pipeline/build_job.h"
#include "pipeline_fixtures.h"

namespace fw {
namespace {

// Checks the stage contract from inside: Begin and Finish on the caller's thread in list order,
// Work once per image, never before its window opens, and done before its Finish.
class CheckingStages : public ConvertStages {
 public:
  CheckingStages(int count, int window, uint32_t seed)
      : m_nWindow(window),
        m_caller(std::this_thread::get_id()),
        m_works(static_cast<size_t>(count)),
        m_worked(static_cast<size_t>(count)),
        m_begun(static_cast<size_t>(count)),
        m_random(seed) {
    for (int k = 0; k < count; ++k) m_delays.push_back(static_cast<int>(m_random() % 64));
  }

  void Begin(int k) override {
    EXPECT_EQ(std::this_thread::get_id(), m_caller);
    m_log += "B" + std::to_string(k) + " ";
    if (k == m_nCancelAtBegin) m_bCancel = true;
    m_begun[static_cast<size_t>(k)] = true;
  }
  bool Work(int k, bool begun) override {
    // Declining leaves no trace, as the contract asks.
    if (!begun && m_bDecline && k % 3 == 1) return false;
    const int running = ++m_nRunning;
    for (int seen = m_nMostRunning; running > seen && !m_nMostRunning.compare_exchange_weak(seen, running);) {
    }
    if (m_bCancelSeen) ++m_nStartedAfterCancel;
    ++m_works[static_cast<size_t>(k)];
    EXPECT_LT(k, m_nFinished + m_nWindow) << "image " << k << " ran ahead of its window";
    if (begun) {
      EXPECT_TRUE(m_begun[static_cast<size_t>(k)]) << "image " << k;
    }
    for (int i = 0; i < m_delays[static_cast<size_t>(k)]; ++i) std::this_thread::yield();
    m_worked[static_cast<size_t>(k)] = true;
    --m_nRunning;
    return true;
  }
  void Finish(int k) override {
    EXPECT_EQ(std::this_thread::get_id(), m_caller);
    EXPECT_TRUE(m_worked[static_cast<size_t>(k)]) << "image " << k << " finished before its Work";
    m_log += "F" + std::to_string(k) + " ";
    ++m_nFinished;
  }
  bool Cancelled() {
    if (m_bCancel) m_bCancelSeen = true;
    return m_bCancel;
  }

  int m_nCancelAtBegin = -1;
  bool m_bDecline = false;  // every third image cannot be guessed before its Begin
  std::string m_log;
  const int m_nWindow;
  const std::thread::id m_caller;
  std::vector<std::atomic<int>> m_works;
  std::vector<std::atomic<bool>> m_worked;
  std::vector<std::atomic<bool>> m_begun;
  std::atomic<int> m_nFinished{0};
  std::atomic<int> m_nRunning{0};
  std::atomic<int> m_nMostRunning{0};
  std::atomic<int> m_nStartedAfterCancel{0};
  std::atomic<bool> m_bCancel{false};
  std::atomic<bool> m_bCancelSeen{false};
  std::vector<int> m_delays;
  std::mt19937 m_random;
};

std::string Expected(int last) {
  std::string log;
  for (int k = 0; k <= last; ++k) log += "B" + std::to_string(k) + " F" + std::to_string(k) + " ";
  return log;
}

TEST(PipelineParallelConvert, ListOrderAndCancelOverManyRuns) {
  struct Case {
    int jobs, count, window, cancelAt;
    const char* why;
    bool decline = false;
  } cases[] = {
      {1, 12, 64, -1, "one job is the one-at-a-time pass"},
      {4, 0, 64, -1, "no images"},
      {4, 1, 64, -1, "one image, no worker needed"},
      {4, 40, 64, -1, "more images than jobs"},
      {16, 5, 64, -1, "more jobs than images"},
      {4, 40, 3, -1, "a narrow window"},
      {4, 40, 1, -1, "a window of one image"},
      {1, 12, 64, 4, "cancel with one job"},
      {4, 40, 64, 0, "cancel during the first image"},
      {4, 40, 64, 17, "cancel in the middle"},
      {8, 20, 64, 19, "cancel during the last image changes nothing"},
      {4, 40, 64, -1, "images that wait for their Begin", true},
      {4, 40, 1, -1, "waiting images in a window of one", true},
      {4, 40, 64, 17, "waiting images and a cancel", true},
  };
  for (const Case& c : cases) {
    for (uint32_t run = 0; run < 40; ++run) {
      const std::string what = std::string(c.why) + ", run " + std::to_string(run);
      CheckingStages stages(c.count, c.window, run);
      stages.m_nCancelAtBegin = c.cancelAt;
      stages.m_bDecline = c.decline;
      std::vector<int64_t> costs;
      for (int k = 0; k < c.count; ++k) costs.push_back(stages.m_random() % 5);
      ParallelConvert convert(c.jobs);
      convert.SetWindow(c.window);
      const bool completed = convert.Run(stages, costs, [&] { return stages.Cancelled(); });

      const bool cancelled = c.cancelAt >= 0 && c.cancelAt < c.count - 1;
      EXPECT_EQ(completed, !cancelled) << what;
      ASSERT_EQ(stages.m_log, Expected(cancelled ? c.cancelAt : c.count - 1)) << what;
      EXPECT_EQ(stages.m_nRunning, 0) << what << ": Work still running after Run returned";
      EXPECT_LE(stages.m_nMostRunning, c.jobs) << what;
      for (int k = 0; k < c.count; ++k) EXPECT_LE(stages.m_works[static_cast<size_t>(k)], 1) << what;
      // Work that a thread took just before another saw Cancel may still start, one per other thread.
      EXPECT_LE(stages.m_nStartedAfterCancel, c.jobs - 1) << what;
    }
  }
}

// Lets a test hold Work calls until it says so; waits give up after a minute so that a fault fails
// the test instead of hanging it.
class Gate {
 public:
  void Open() {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_bOpen = true;
    m_cv.notify_all();
  }
  void Arrive() {
    std::unique_lock<std::mutex> lock(m_mutex);
    ++m_nArrived;
    m_cv.notify_all();
    m_cv.wait_for(lock, std::chrono::minutes(1), [&] { return m_bOpen; });
  }
  bool AwaitArrivals(int n) {
    std::unique_lock<std::mutex> lock(m_mutex);
    return m_cv.wait_for(lock, std::chrono::minutes(1), [&] { return m_nArrived >= n; });
  }

 private:
  std::mutex m_mutex;
  std::condition_variable m_cv;
  bool m_bOpen = false;
  int m_nArrived = 0;
};

class GatedStages : public ConvertStages {
 public:
  void Begin(int k) override { m_log += "B" + std::to_string(k) + " "; }
  void Finish(int k) override { m_log += "F" + std::to_string(k) + " "; }
  bool Work(int k, bool) override {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_order.push_back(k);
    return true;
  }
  std::string m_log;
  std::mutex m_mutex;
  std::vector<int> m_order;
};

TEST(PipelineParallelConvert, RunningImagesFinishButNoneStartsOnceCancelled) {
  // Two workers take the costliest images, 9 and 8, and are held there; the build thread takes image 0
  // itself, cancels during it, and stays in Finish(0) until a worker has seen the Cancel on its own.
  struct Stages : GatedStages {
    bool Work(int k, bool begun) override {
      GatedStages::Work(k, begun);
      if (k != 0) {
        m_held.Arrive();
        return true;
      }
      EXPECT_TRUE(m_held.AwaitArrivals(2));
      m_bCancel = true;
      m_held.Open();
      return true;
    }
    void Finish(int k) override {
      EXPECT_TRUE(m_seen.AwaitArrivals(1)) << "no worker tested Cancel";
      GatedStages::Finish(k);
    }
    bool Cancelled() {
      if (!m_bCancel) return false;
      if (std::this_thread::get_id() != m_caller) m_seen.Arrive();
      return true;
    }
    Gate m_held, m_seen;
    std::atomic<bool> m_bCancel{false};
    const std::thread::id m_caller = std::this_thread::get_id();
  } stages;
  stages.m_seen.Open();
  std::vector<int64_t> costs;
  for (int k = 0; k < 10; ++k) costs.push_back(k);
  const bool completed = ParallelConvert(3).Run(stages, costs, [&] { return stages.Cancelled(); });
  EXPECT_FALSE(completed);
  EXPECT_EQ(stages.m_log, "B0 F0 ");
  std::sort(stages.m_order.begin(), stages.m_order.end());
  EXPECT_EQ(stages.m_order, (std::vector<int>{0, 8, 9}));
}

TEST(PipelineParallelConvert, WorkersTakeTheCostliestImageFirst) {
  // One worker; the build thread stays in image 0 until the worker has done every other image. The
  // worker waits until the build thread holds image 0, which it could otherwise take on a busy machine.
  struct Stages : GatedStages {
    bool Work(int k, bool begun) override {
      if (k == 0) {
        m_zeroTaken.Open();
        EXPECT_TRUE(m_done.AwaitArrivals(7));
        return true;
      }
      m_zeroTaken.Arrive();
      GatedStages::Work(k, begun);
      m_done.Arrive();
      return true;
    }
    Gate m_done;
    Gate m_zeroTaken;
  } stages;
  stages.m_done.Open();
  const std::vector<int64_t> costs = {5, 1, 9, 9, 3, 7, 2, 8};
  EXPECT_TRUE(ParallelConvert(2).Run(stages, costs, nullptr));
  EXPECT_EQ(stages.m_order, (std::vector<int>{2, 3, 7, 5, 4, 6, 1})) << "costliest first, ties in list order";
  EXPECT_EQ(stages.m_log, Expected(7));
}

// The threads of this process, from the kernel's count.
int ThreadCount() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("Threads:", 0) == 0) return std::stoi(line.substr(8));
  return -1;
}

// A light image is worked by the build thread on its own turn (after its Begin, before the next),
// never by a worker; a run of light images only starts no worker at all.
TEST(PipelineParallelConvert, LightImagesAreWorkedOnTheirTurnByTheBuildThread) {
  struct Stages : ConvertStages {
    explicit Stages(int heavyEvery) : m_nHeavyEvery(heavyEvery) {}
    void Begin(int k) override { m_nBegun = k; }
    bool Work(int k, bool begun) override {
      if (IsLight(k)) {
        EXPECT_EQ(std::this_thread::get_id(), m_caller) << k;
        EXPECT_TRUE(begun) << k;
        EXPECT_EQ(m_nBegun.load(), k) << "image " << k << " worked out of its turn";
        if (m_nHeavyEvery == 0) m_nMostThreads = std::max(m_nMostThreads.load(), ThreadCount());
      }
      ++m_nWorked;
      return true;
    }
    void Finish(int k) override { EXPECT_EQ(m_nBegun.load(), k); }
    bool IsLight(int k) const override { return m_nHeavyEvery == 0 || k % m_nHeavyEvery != 0; }

    const int m_nHeavyEvery;  // 0: every image is light
    const std::thread::id m_caller = std::this_thread::get_id();
    std::atomic<int> m_nBegun{-1};
    std::atomic<int> m_nWorked{0};
    std::atomic<int> m_nMostThreads{0};
  };
  for (int heavyEvery : {0, 3, 1}) {
    Stages stages(heavyEvery);
    const int before = ThreadCount();
    const std::vector<int64_t> costs(200, 1);
    EXPECT_TRUE(ParallelConvert(8).Run(stages, costs, nullptr)) << heavyEvery;
    EXPECT_EQ(stages.m_nWorked.load(), 200) << heavyEvery;
    if (heavyEvery == 0) {
      EXPECT_EQ(stages.m_nMostThreads.load(), before) << "a worker was started";
    }
  }
}

TEST(PipelineParallelConvert, AnExceptionFromWorkReachesTheCallerOnItsTurn) {
  struct Stages : GatedStages {
    bool Work(int k, bool begun) override {
      GatedStages::Work(k, begun);
      if (k == 3) throw std::runtime_error("no memory");
      return true;
    }
  } stages;
  const std::vector<int64_t> costs(10, 1);
  EXPECT_THROW(ParallelConvert(4).Run(stages, costs, nullptr), std::runtime_error);
  EXPECT_EQ(stages.m_log, Expected(2) + "B3 ");
}

// The shape of a thumbnail build: Begin steps and asks the overwrite question for existing
// thumbnails with the sticky Yes To All / No To All, Work decodes (some sources fail), Finish writes
// or keeps and reports the failure. Every host call and every decision must be the one-at-a-time
// pass's, at any job count.
class GalleryStages : public ConvertStages {
 public:
  GalleryStages(BuildHost& host, const std::vector<bool>& exists, const std::vector<bool>& fails,
                uint32_t seed)
      : m_host(host),
        m_exists(exists),
        m_fails(fails),
        m_decoded(exists.size()),
        m_write(exists.size()),
        m_random(seed) {}

  void Begin(int k) override {
    m_host.Step();
    OverwriteMode mode = m_mode;
    const bool write = !m_exists[static_cast<size_t>(k)] ||
                       MayOverwrite(m_host, "Overwrite " + std::to_string(k) + "?", mode);
    m_mode = mode;
    m_write[static_cast<size_t>(k)] = write;
  }
  bool Work(int k, bool) override {
    int spins;
    {
      std::lock_guard<std::mutex> lock(m_mutex);
      spins = static_cast<int>(m_random() % 200);
    }
    for (int i = 0; i < spins; ++i) std::this_thread::yield();
    m_decoded[static_cast<size_t>(k)] = !m_fails[static_cast<size_t>(k)];
    return true;
  }
  void Finish(int k) override {
    if (!m_decoded[static_cast<size_t>(k)]) {
      m_host.ShowError("Cannot open image file " + std::to_string(k));
      return;
    }
    m_written += m_write[static_cast<size_t>(k)] ? "w" : "k";
  }

  std::string m_written;

 private:
  BuildHost& m_host;
  const std::vector<bool>& m_exists;
  const std::vector<bool>& m_fails;
  // One slot per image, written by its Work only: not vector<bool>, whose neighbours share a word.
  std::vector<uint8_t> m_decoded;
  std::vector<uint8_t> m_write;
  std::atomic<OverwriteMode> m_mode{OverwriteMode::kAsk};
  std::mutex m_mutex;
  std::mt19937 m_random;
};

TEST(PipelineParallelConvert, HostCallsAndAnswersAsTheOneAtATimePass) {
  struct Case {
    std::vector<OverwriteAnswer> answers;
    int cancelAtStep;  // 1-based, 0 for none
    const char* why;
  } cases[] = {
      {{OverwriteAnswer::kYes, OverwriteAnswer::kNo, OverwriteAnswer::kYesToAll},
       0,
       "Yes To All after single answers"},
      {{OverwriteAnswer::kNoToAll}, 0, "No To All at the first question"},
      {{OverwriteAnswer::kNo, OverwriteAnswer::kYes, OverwriteAnswer::kNo, OverwriteAnswer::kNoToAll},
       0,
       "single answers, then No To All"},
      {{OverwriteAnswer::kYesToAll}, 9, "cancelled during an image"},
  };
  std::mt19937 random(7);
  for (const Case& c : cases) {
    for (int run = 0; run < 25; ++run) {
      const int count = 24;
      std::vector<bool> exists, fails;
      for (int k = 0; k < count; ++k) {
        exists.push_back(random() % 3 != 0);
        fails.push_back(random() % 5 == 0);
      }
      std::vector<int64_t> costs;
      for (int k = 0; k < count; ++k) costs.push_back(static_cast<int64_t>(random() % 100));
      auto build = [&](int jobs, std::vector<std::string>* events, std::string* written) {
        test::FakeHost host;
        host.m_answers = c.answers;
        BuildJob job;
        host.m_pCancelJob = &job;
        host.m_nCancelAtStep = c.cancelAtStep;
        GalleryStages stages(host, exists, fails, static_cast<uint32_t>(run));
        const bool completed =
            ParallelConvert(jobs).Run(stages, costs, [&] { return job.m_evCancel.TryWait(); });
        *events = host.m_events;
        *written = stages.m_written;
        return completed;
      };
      std::vector<std::string> oneEvents, manyEvents;
      std::string oneWritten, manyWritten;
      const bool one = build(1, &oneEvents, &oneWritten);
      const bool many = build(6, &manyEvents, &manyWritten);
      const std::string what = std::string(c.why) + ", run " + std::to_string(run);
      EXPECT_EQ(one, c.cancelAtStep == 0) << what;
      EXPECT_EQ(many, one) << what;
      EXPECT_EQ(manyEvents, oneEvents) << what;
      EXPECT_EQ(manyWritten, oneWritten) << what;
    }
  }
}

// Counts the estimates of the Work running at once. Each Work holds on until the run is saturated:
// every thread busy, every image started, or an image kept waiting for memory since the last Work
// ended (the run's observer says so; a thread that waits stays waiting until some Work ends). So
// whatever could run beside it does, and the checks see the most the admission lets through.
class MemoryStages : public ConvertStages {
 public:
  MemoryStages(std::vector<int64_t> memory, int64_t budget, int jobs)
      : m_memory(std::move(memory)), m_nBudget(budget), m_nJobs(jobs) {}

  void Begin(int k) override { m_log += "B" + std::to_string(k) + " "; }
  bool Work(int k, bool) override {
    std::unique_lock<std::mutex> lock(m_mutex);
    m_nInUse += m_memory[static_cast<size_t>(k)];
    ++m_nRunning;
    ++m_nStarted;
    m_nMostRunning = std::max(m_nMostRunning, m_nRunning);
    if (m_nBudget > 0 && m_nRunning > 1 && m_nInUse > m_nBudget) m_violations.push_back(k);
    m_changed.notify_all();
    m_changed.wait(lock, [&] {
      return m_nMemoryWaits > 0 || m_nRunning == m_nJobs || m_nStarted == static_cast<int>(m_memory.size());
    });
    m_nInUse -= m_memory[static_cast<size_t>(k)];
    --m_nRunning;
    m_nMemoryWaits = 0;
    return true;
  }
  void Finish(int k) override { m_log += "F" + std::to_string(k) + " "; }
  // The run's memory observer.
  void MemoryWait(int) {
    std::lock_guard<std::mutex> lock(m_mutex);
    ++m_nMemoryWaits;
    m_changed.notify_all();
  }

  std::string m_log;
  std::vector<int> m_violations;  // images that started beside others past the budget
  int m_nMostRunning = 0;

 private:
  const std::vector<int64_t> m_memory;
  const int64_t m_nBudget;
  const int m_nJobs;
  std::mutex m_mutex;
  std::condition_variable m_changed;
  int64_t m_nInUse = 0;
  int m_nRunning = 0;
  int m_nStarted = 0;
  int m_nMemoryWaits = 0;  // since the last Work ended
};

TEST(PipelineParallelConvert, AdmitsImagesByTheirMemoryWithinTheBudget) {
  struct Case {
    std::vector<int64_t> memory;
    int64_t budget;
    int jobs;
    int mostRunning;  // what the admission lets run at once, at most
    const char* what;
  } cases[] = {
      {{30, 30, 30, 30, 30, 30, 30, 30}, 100, 4, 3, "three fit, the fourth waits"},
      {{60, 60, 60, 60, 60}, 100, 4, 1, "one at a time"},
      {{10, 10, 10, 10, 10, 10}, 100, 4, 4, "all the jobs when all fit"},
      {{10, 500, 10, 10, 10, 500, 10}, 100, 3, 3, "one past the budget runs, alone"},
      {{90, 10, 90, 10, 90}, 100, 3, 2, "a large one beside a small one"},
      {{30, 30, 30, 30}, 0, 4, 4, "no budget"},
  };
  for (const Case& c : cases) {
    MemoryStages stages(c.memory, c.budget, c.jobs);
    ParallelConvert convert(c.jobs);
    convert.SetMemoryBudget(c.budget);
    convert.SetMemoryWaitObserver([&stages](int k) { stages.MemoryWait(k); });
    const std::vector<int64_t> costs(c.memory.begin(), c.memory.end());
    ASSERT_TRUE(convert.Run(
        stages, costs, [] { return false; }, c.memory))
        << c.what;
    EXPECT_EQ(stages.m_log, Expected(static_cast<int>(c.memory.size()) - 1)) << c.what;
    EXPECT_TRUE(stages.m_violations.empty()) << c.what << ": image " << stages.m_violations.front();
    EXPECT_EQ(stages.m_nMostRunning, c.mostRunning) << c.what;
  }
}

TEST(PipelineParallelConvert, DefaultMemoryBudgetIsAQuarterOfThePhysicalMemory) {
  const int64_t physical = int64_t{sysconf(_SC_PHYS_PAGES)} * sysconf(_SC_PAGE_SIZE);
  EXPECT_EQ(ParallelConvert::DefaultMemoryBudget(), physical / 4);
  EXPECT_EQ(ParallelConvert(2).MemoryBudget(), physical / 4);
}

}  // namespace
}  // namespace fw
