#pragma once

#include <atomic>
#include <functional>
#include <string>
#include <thread>
#include <utility>

#include "pipeline/build_job.h"

namespace fw {

class CFolioweaveDoc;

// Starts a build on a worker thread and stops it: what the progress dialog does apart from
// showing itself. Owns the job, which therefore outlives the worker.
//
// Threads: every member is called on the UI thread. The host's calls arrive on the worker.
class BuildRunner {
 public:
  explicit BuildRunner(BuildHost& host) { m_job.m_pProgress = &host; }
  ~BuildRunner() { StopWorker(); }
  BuildRunner(const BuildRunner&) = delete;
  BuildRunner& operator=(const BuildRunner&) = delete;

  // "Converting Thumbnails and Generating HTML", with " for Viewing" for View.
  static std::string Caption(bool bView);
  // The progress range: one step per image, plus two.
  static int StepCount(const CFolioweaveDoc& doc);

  // Prepares the build (PrepareBuild: missing photos are left out and named, not removed) and
  // starts its worker.
  void StartBuild(CFolioweaveDoc& doc, bool bView);
  // For the builds started from now on: see BuildJob::m_bRemakeChanged, m_existing, m_nJobs, m_bFast and
  // m_bClean.
  void SetRemakeChanged(bool bRemake) { m_job.m_bRemakeChanged = bRemake; }
  void SetExistingThumbnails(ExistingThumbnails existing) {
    m_job.m_existing = existing;
    m_job.m_bRemakeChanged = existing == ExistingThumbnails::kRemakeChanged;
  }
  void SetJobs(int jobs) { m_job.m_nJobs = jobs; }
  void SetFast(bool bFast) { m_job.m_bFast = bFast; }
  void SetClean(bool bClean) { m_job.m_bClean = bClean; }
  // Called on the worker as its very last act, once IsFinished is true: a waiter can sleep until
  // then instead of polling.
  void SetFinishedCallback(std::function<void()> finished) { m_finished = std::move(finished); }
  // Asks a running worker to cancel and waits until it has ended (it finishes its current image,
  // or its pages when it is past the conversion).
  void StopWorker();
  // Cancel without waiting (a signal handler's thread, a second front-end event).
  void RequestCancel() { m_job.m_evCancel.Set(); }
  bool IsFinished() const { return m_bFinished.load(); }

  const BuildJob& Job() const { return m_job; }

 private:
  BuildJob m_job;
  std::thread m_worker;
  std::atomic<bool> m_bFinished{true};
  std::function<void()> m_finished;
};

}  // namespace fw
