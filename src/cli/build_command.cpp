#include <poll.h>
#include <sys/eventfd.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <csignal>
#include <cstdint>
#include <ctime>
#include <iostream>

#include "base/file_lock.h"
#include "base/file_system.h"
#include "cli/commands.h"
#include "cli/terminal_host.h"
#include "document/archive.h"
#include "document/folioweave_doc.h"
#include "html/page_names.h"
#include "pipeline/build_runner.h"

namespace fw::cli {

namespace {

// Runs the build on its worker while this thread sleeps until SIGINT or SIGTERM, which act as the
// progress dialog's Cancel (a second one ends the program at once), or the worker's end, which it
// tells through an event descriptor.
void RunWorker(BuildRunner& runner, CFolioweaveDoc& doc, bool bView) {
  sigset_t signals;
  sigemptyset(&signals);
  sigaddset(&signals, SIGINT);
  sigaddset(&signals, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &signals, nullptr);  // before the worker starts, so it inherits the mask
  const int signalFd = signalfd(-1, &signals, SFD_CLOEXEC);
  const int doneFd = eventfd(0, EFD_CLOEXEC);
  runner.SetFinishedCallback([doneFd] {
    if (doneFd < 0) return;
    const uint64_t one = 1;
    const ssize_t written = write(doneFd, &one, sizeof one);  // cannot fail short of a full counter
    (void)written;
  });
  runner.StartBuild(doc, bView);
  bool cancelled = false;
  const timespec tick{0, 50 * 1000 * 1000};
  while (!runner.IsFinished()) {
    bool signalled = false;
    if (signalFd >= 0 && doneFd >= 0) {
      pollfd fds[2] = {{signalFd, POLLIN, 0}, {doneFd, POLLIN, 0}};
      if (poll(fds, 2, -1) <= 0 || !(fds[0].revents & POLLIN)) continue;
      signalfd_siginfo info;
      signalled = read(signalFd, &info, sizeof info) == static_cast<ssize_t>(sizeof info);
    } else {
      // Without the descriptors (the process ran out of them): look again on a short tick.
      signalled = sigtimedwait(&signals, nullptr, &tick) >= 0;
    }
    if (!signalled) continue;
    if (cancelled) {
      std::cerr << "\nInterrupted\n";
      std::_Exit(kExitInterrupted);
    }
    cancelled = true;
    runner.RequestCancel();
  }
  runner.StopWorker();
  runner.SetFinishedCallback(nullptr);
  if (doneFd >= 0) close(doneFd);
  if (signalFd >= 0) close(signalFd);
  pthread_sigmask(SIG_UNBLOCK, &signals, nullptr);
}

// Empty when the file cannot be read.
std::string ReadProjectBytes(const std::string& file) {
  std::string bytes;
  std::string why;
  if (ReadWholeFile(TypedAbsolutePath(file), UINTMAX_MAX, &bytes, &why) != ReadFileResult::kOk) return "";
  return bytes;
}

}  // namespace

int RunBuild(const BuildOptions& options) {
  OverwriteMode policy = options.m_strOverwrite == "all"       ? OverwriteMode::kAll
                           : options.m_strOverwrite == "none"    ? OverwriteMode::kNone
                           : options.m_strOverwrite == "changed" ? OverwriteMode::kNone
                                                                 : OverwriteMode::kAsk;

  CFolioweaveDoc doc;
  // --save writes the project back at the end: no other command may change it meanwhile.
  FileLock lock;
  if (options.m_bSave ? !OpenProjectToChange(options.m_strFile, doc, lock)
                      : !OpenProject(options.m_strFile, doc))
    return kExitUsage;
  // Loading may relocate, make paths relative or upgrade groups: whatever it was, the project then
  // no longer stores as the file it came from. Missing photos stay in it; the build names them.
  ArchiveWriter current;
  doc.Serialize(current);
  bool changed = current.Bytes() != ReadProjectBytes(options.m_strFile);

  TerminalHost host(policy, BuildRunner::StepCount(doc));
  BuildRunner runner(host);
  runner.SetRemakeChanged(options.m_strOverwrite == "changed");
  runner.SetJobs(options.m_nJobs);
  runner.SetFast(options.m_bFast);
  runner.SetClean(options.m_bClean);
  RunWorker(runner, doc, options.m_bView);
  host.EndProgress();

  if (options.m_bSave && changed && !SaveProject(options.m_strFile, doc)) return kExitUsage;
  lock.Unlock();
  const BuildJob& job = runner.Job();
  // A cancel that came while the pages were being written no longer stops them: that build completed.
  if (job.m_status == BuildStatus::kRefused) {
    std::cerr << "Another build of this project is running; nothing was built\n";
    return kExitImageFailed;
  }
  if (job.m_status == BuildStatus::kCancelled) {
    std::cerr << "Interrupted: " << doc.m_pictures.size() << " of " << doc.m_images.size()
              << " thumbnails made, no pages written\n";
    return kExitInterrupted;
  }
  if (host.KeptForWantOfTerminal() && job.m_nKeptThumbnails > 0) {
    std::cerr << "Kept " << job.m_nKeptThumbnails << " existing thumbnail"
              << (job.m_nKeptThumbnails == 1 ? "" : "s")
              << " (no terminal to ask on); --overwrite=changed remakes those that are out of date, "
                 "--overwrite=all remakes all\n";
  }
  if (!job.m_leftFiles.empty() && policy != OverwriteMode::kAll)
    std::cerr << "--overwrite=all replaces files this gallery did not write\n";
  if (!job.m_removedFiles.empty()) {
    const std::size_t n = job.m_removedFiles.size();
    std::cerr << "Removed " << n << (n == 1 ? " file" : " files")
              << " that an earlier build wrote and this one did not:";
    for (std::size_t i = 0; i < n; ++i) std::cerr << (i ? ", " : " ") << job.m_removedFiles[i];
    std::cerr << "\n";
  }
  host.ReportViewer();
  // A page that could not be written, or was left as someone else's file, is not printed; each has
  // had its message.
  const std::string page = ViewPagePath(doc);
  if (!job.NotWritten(page)) std::cout << page << "\n";
  return job.m_nFailedImages > 0 || job.m_nDamagedImages > 0 || !job.m_failedFiles.empty() || job.m_nSettingProblems > 0 ||
                 !job.m_missingImages.empty() || !job.m_leftFiles.empty()
             ? kExitImageFailed
             : kExitOk;
}

}  // namespace fw::cli
