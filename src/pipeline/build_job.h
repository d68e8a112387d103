#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "base/auto_reset_event.h"
#include "base/file_stamp.h"
#include "pipeline/build_host.h"

namespace fw {

class BuildOutputs;
class SourceFiles;
class CFolioweaveDoc;

// How a build ended.
enum class BuildStatus {
  kCompleted,  // the pages were written (a cancel that came while they were being written is too late)
  kCancelled,  // cancelled during the conversion: no pages written
  kRefused,    // another build holds the document: nothing was done
};

// What a build does with a thumbnail that exists and that the gallery wrote, before any question. A
// file the gallery did not write is asked about whatever this says.
enum class ExistingThumbnails {
  kAsk,            // the overwrite question, as always; Yes To All and No To All last for the pass
  kRemakeChanged,  // no question: kept, and remade when its photo is newer or its size is not the settings'
  kRemakeAll,      // no question: remade
};

// One build, owned by whoever started it (the progress dialog) and handed to the worker by address.
// m_bView, m_pDoc and m_bClaimed are written before the worker starts and only read afterwards.
struct BuildJob {
  BuildHost* m_pProgress = nullptr;  // where the worker's notices and questions go
  AutoResetEvent m_evCancel;         // set by the UI thread, tested by the worker before each image
  AutoResetEvent m_evDone;           // set by the worker as its last act
  bool m_bView = false;              // open the result when the pages are written
  // An existing thumbnail that the overwrite answer keeps is still remade when its source is newer
  // than it or its size is not the one the settings give.
  bool m_bRemakeChanged = false;
  // Where the overwrite answer starts (the desktop program's preference); kRemakeChanged sets
  // m_bRemakeChanged too (BuildRunner::SetExistingThumbnails).
  ExistingThumbnails m_existing = ExistingThumbnails::kAsk;
  // Images converted at once; below 1, one per core. The results are the same at any count.
  int m_nJobs = 0;
  // The memory the images converted at once may take together, by their estimates; below 1, a quarter
  // of the physical memory. An image that alone needs more runs alone.
  int64_t m_nMemoryBudget = 0;
  // libjpeg decodes at a reduced scale before the resampler: quicker, but other pixels.
  bool m_bFast = false;
  // A completed build removes the files an earlier build of the gallery wrote (and that are as it
  // left them) that this one did not write.
  bool m_bClean = false;
  CFolioweaveDoc* m_pDoc = nullptr;
  bool m_bClaimed = false;  // the document is claimed for this job (CFolioweaveDoc::BeginBuild)
  // Set by PrepareBuild: the photos whose files are not there, by index into m_images. The build
  // leaves them out and says so once; the project keeps them.
  bool m_bPrepared = false;
  std::vector<std::size_t> m_missingImages;
  // And what the look at each photo's file found (links followed), which the build takes as the
  // file's state before it read anything.
  std::vector<PathFacts> m_sourceFacts;
  // Results, read once m_evDone is set.
  int m_nFailedImages = 0;                 // sources that did not decode
  int m_nDamagedImages = 0;                // sources that decoded only in part, each reported
  std::vector<std::string> m_failedFiles;  // thumbnails and pages that could not be written
  int m_nSettingProblems = 0;              // settings outside their rules, each reported at the start
  int m_nKeptThumbnails = 0;               // existing thumbnails left as they were
  std::vector<std::string> m_leftFiles;    // files the gallery did not write, left as they were
  std::vector<std::string> m_removedFiles;  // removed by m_bClean
  BuildOutputs* m_pOutputs = nullptr;       // the build's files, while it runs (build_outputs.h)
  const SourceFiles* m_pSources = nullptr;  // the gallery's pictures, while it runs (source_files.h)
  BuildStatus m_status = BuildStatus::kRefused;

  // The file could not be written, or was left as a file the gallery did not write: what is there
  // is not this build's.
  bool NotWritten(const std::string& path) const {
    return std::find(m_failedFiles.begin(), m_failedFiles.end(), path) != m_failedFiles.end() ||
           std::find(m_leftFiles.begin(), m_leftFiles.end(), path) != m_leftFiles.end();
  }

  // "Cannot write file PATH: REASON" through the host, once per file, and counted.
  void FailWrite(const std::string& path, const std::string& reason) {
    m_pProgress->ShowError("Cannot write file " + path + ": " + reason);
    m_failedFiles.push_back(path);
  }
};

}  // namespace fw
