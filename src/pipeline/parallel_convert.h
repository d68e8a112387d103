#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "pipeline/convert_stages.h"

namespace fw {

// Converts the images of a build several at a time with the results of the one-at-a-time pass: for
// each image in list order, test Cancel, Begin, Work, Finish (see ConvertStages). Worker threads run
// Work ahead of the list, the costliest image first, so that a large image met late does not leave
// one core busy at the end; the build thread runs Begin and Finish in order and, while it waits, the
// Work of the next images in the list itself. A light image (ConvertStages::IsLight) is left to the
// build thread on its turn, and the workers start only when the first image that is not light comes
// within their reach: a run of light images starts none.
//
// Cancel is tested on the build thread before each image, as the one-at-a-time pass does, and by the
// workers before they take an image: once it is seen no image starts, the image whose Begin ran is
// still finished, and Work already running elsewhere ends and is thrown away. Run returns only after
// every Work call has returned. An exception from a stage reaches Run's caller when that image's turn
// comes (the other threads stopped first).
class ParallelConvert {
 public:
  // jobs < 1 means one per core.
  explicit ParallelConvert(int jobs = 0);

  int Jobs() const { return m_nJobs; }
  // Work may run ahead of the first unfinished image by at most this many images (at least 1), so
  // that a build thread held by a question does not let finished but undelivered results pile up.
  void SetWindow(int images) { m_nWindow = images < 1 ? 1 : images; }

  // The memory all Work running at once may take together, by the images' estimates; 0 or less means
  // no limit. An image is admitted when its estimate fits beside those running, or when nothing else
  // runs (so one that alone exceeds the budget still runs, alone). While the build thread waits for
  // memory for the image whose turn it is, no other image starts.
  void SetMemoryBudget(int64_t bytes) { m_nMemoryBudget = bytes; }
  int64_t MemoryBudget() const { return m_nMemoryBudget; }
  // Called, under the run's lock, each time an image that is waiting to run has to wait for memory.
  void SetMemoryWaitObserver(std::function<void(int index)> observer) { m_memoryWait = std::move(observer); }

  // Images 0 .. costs.size() - 1; costs order the workers' Work (larger first, ties in list order);
  // memory, when not empty, holds each image's estimated memory for the budget. cancelled is called on
  // any of the run's threads, never two at once; once it returns true it is not called again. Returns
  // false when Cancel stopped the run.
  bool Run(ConvertStages& stages, const std::vector<int64_t>& costs, const std::function<bool()>& cancelled,
           const std::vector<int64_t>& memory = {});

  static int CoreCount();
  // A quarter of the physical memory, which leaves room for the rest of a small laptop.
  static int64_t DefaultMemoryBudget();

 private:
  int m_nJobs;
  int m_nWindow;
  int64_t m_nMemoryBudget;
  std::function<void(int)> m_memoryWait;
};

}  // namespace fw
