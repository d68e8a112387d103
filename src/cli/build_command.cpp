#include <csignal>
#include <cstdint>
#include <ctime>
#include <iostream>

#include "base/file_system.h"
#include "cli/commands.h"
#include "cli/terminal_host.h"
#include "document/archive.h"
#include "document/folioweave_doc.h"
#include "html/page_names.h"
#include "pipeline/build_runner.h"

namespace fw::cli {

namespace {

struct BuildOptions {
  std::string m_strFile;
  OverwritePolicy m_overwrite = OverwritePolicy::kAsk;
  bool m_bView = false;
  bool m_bSave = false;
};

int ParseBuildOptions(const Args& args, BuildOptions* options) {
  for (const std::string& a : args) {
    if (a.rfind("--overwrite=", 0) == 0) {
      std::string v = a.substr(12);
      if (v == "ask")
        options->m_overwrite = OverwritePolicy::kAsk;
      else if (v == "all")
        options->m_overwrite = OverwritePolicy::kAll;
      else if (v == "none")
        options->m_overwrite = OverwritePolicy::kNone;
      else
        return UsageError("build: --overwrite takes ask, all or none, not \"" + v + "\"");
    } else if (a == "--view") {
      options->m_bView = true;
    } else if (a == "--save") {
      options->m_bSave = true;
    } else if (!a.empty() && a[0] == '-') {
      return UsageError("build: unknown option " + a);
    } else if (options->m_strFile.empty()) {
      options->m_strFile = a;
    } else {
      return UsageError("build: only one project file may be given");
    }
  }
  if (options->m_strFile.empty()) return UsageError("build: a project file is needed");
  return kExitOk;
}

// Runs the build on its worker while this thread waits for SIGINT or SIGTERM, which act as the
// progress dialog's Cancel; a second one ends the program at once.
void RunWorker(BuildRunner& runner, CFolioweaveDoc& doc, bool bView) {
  sigset_t signals;
  sigemptyset(&signals);
  sigaddset(&signals, SIGINT);
  sigaddset(&signals, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &signals, nullptr);  // before the worker starts, so it inherits the mask
  runner.StartBuild(doc, bView);
  bool cancelled = false;
  const timespec tick{0, 50 * 1000 * 1000};
  while (!runner.IsFinished()) {
    if (sigtimedwait(&signals, nullptr, &tick) < 0) continue;
    if (cancelled) {
      std::cerr << "\nInterrupted\n";
      std::_Exit(kExitInterrupted);
    }
    cancelled = true;
    runner.RequestCancel();
  }
  runner.StopWorker();
  pthread_sigmask(SIG_UNBLOCK, &signals, nullptr);
}

// Empty when the file cannot be read.
std::string ReadProjectBytes(const std::string& file) {
  std::string bytes;
  std::string why;
  if (ReadWholeFile(AbsolutePath(file), UINTMAX_MAX, &bytes, &why) != ReadFileResult::kOk) return "";
  return bytes;
}

}  // namespace

int RunBuild(const Args& args) {
  BuildOptions options;
  if (int status = ParseBuildOptions(args, &options); status != kExitOk) return status;

  CFolioweaveDoc doc;
  if (!OpenProject(options.m_strFile, doc)) return kExitUsage;
  doc.RemoveMissingImages();
  // Loading may relocate, make paths relative or upgrade groups, and dropping may shorten the list:
  // whatever it was, the project then no longer stores as the file it came from.
  ArchiveWriter current;
  doc.Serialize(current);
  bool changed = current.Bytes() != ReadProjectBytes(options.m_strFile);

  TerminalHost host(options.m_overwrite, BuildRunner::StepCount(doc));
  BuildRunner runner(host);
  RunWorker(runner, doc, options.m_bView);
  host.EndProgress();

  if (options.m_bSave && changed && !SaveProject(options.m_strFile, doc)) return kExitUsage;
  // A cancel that came while the pages were being written no longer stops them: that build completed.
  if (!runner.Job().m_bCompleted) {
    std::cerr << "Interrupted: " << doc.m_pictures.size() << " of " << doc.m_images.size()
              << " thumbnails made, no pages written\n";
    return kExitInterrupted;
  }
  std::cout << ViewPagePath(doc) << "\n";
  return runner.Job().m_nFailedImages > 0 ? kExitImageFailed : kExitOk;
}

}  // namespace fw::cli
