#include "pipeline/build_gallery.h"

#include "base/paths.h"
#include "document/folioweave_doc.h"
#include "document/setting_rules.h"
#include "html/framed_writer.h"
#include "html/modern_writer.h"
#include "html/open_file.h"
#include "html/page_names.h"
#include "html/unframed_writer.h"
#include "pipeline/build_claim.h"
#include "pipeline/build_job.h"
#include "pipeline/build_outputs.h"
#include "pipeline/convert_thumbnails.h"
#include "pipeline/source_files.h"

namespace fw {

void PrepareBuild(BuildJob& job) {
  const CFolioweaveDoc& doc = *job.m_pDoc;
  job.m_missingImages.clear();
  job.m_sourceFacts.assign(doc.m_images.size(), PathFacts());
  const FolderLooker images(doc.m_strImageDir);
  for (std::size_t i = 0; i < doc.m_images.size(); ++i) {
    const std::string& path = doc.m_images[i].m_strPath;
    job.m_sourceFacts[i] = images.LookAt(IsAbsolutePath(path) ? path : doc.m_strImageDir + path, true);
    // As CFolioweaveDoc::MissingImages has it: a photo is there when a regular file is.
    if (job.m_sourceFacts[i].m_kind != PathFacts::Kind::kRegular) job.m_missingImages.push_back(i);
  }
  job.m_bPrepared = true;
}

std::string MissingPhotosMessage(const CFolioweaveDoc& doc, const std::vector<std::size_t>& missing) {
  if (missing.empty()) return "";
  const bool one = missing.size() == 1;
  std::string text = std::to_string(missing.size()) + (one ? " photo was" : " photos were") +
                     " not found and " + (one ? "is" : "are") + " left out of the gallery: ";
  for (std::size_t k = 0; k < missing.size(); ++k) {
    const std::string& path = doc.m_images[missing[k]].m_strPath;
    if (k > 0) text += ", ";
    // The folder is joined without a separator, so m_strImageDir has to end with one.
    text += IsAbsolutePath(path) ? path : doc.m_strImageDir + path;
  }
  return text;
}

BuildStatus BuildGallery(BuildJob& job) {
  CFolioweaveDoc& doc = *job.m_pDoc;
  BuildClaim claim(job);
  if (!claim.Held()) return BuildStatus::kRefused;
  if (!job.m_bPrepared) PrepareBuild(job);
  // A project written by hand or by another program may hold values no page lets one choose.
  std::vector<std::string> problems = CheckSettings(doc);
  job.m_nSettingProblems = static_cast<int>(problems.size());
  for (const std::string& problem : problems) job.m_pProgress->ShowError(problem);
  const std::string missing = MissingPhotosMessage(doc, job.m_missingImages);
  if (!missing.empty()) job.m_pProgress->ShowError(missing);
  if (doc.IsKeptThumbDirMissing()) {
    job.m_pProgress->ShowError(
        "The thumbnail folder " + doc.m_strThumbDir +
        " is missing. The project was moved, and the folder stored with it lies outside "
        "the project's folder, so it is not used: choose a thumbnail folder.");
    job.m_failedFiles = {doc.m_strThumbDir, ViewPagePath(doc)};
    return BuildStatus::kCompleted;
  }
  BuildOutputs outputs(job);
  job.m_pOutputs = &outputs;
  std::unique_lock<std::mutex> lock = doc.LockForBuild();
  // One look at the pictures serves the conversion and the pages.
  const SourceFiles sources(doc, &job.m_sourceFacts);
  // Refused before anything is written: of two outputs under one name, one would be lost.
  std::string clashPath;
  const std::string clash = OutputClashMessage(doc, job.m_missingImages, sources, &clashPath);
  if (!clash.empty()) {
    lock.unlock();
    job.m_pProgress->ShowError(clash);
    job.m_failedFiles = {clashPath, ViewPagePath(doc)};
    job.m_pOutputs = nullptr;
    return BuildStatus::kCompleted;
  }
  job.m_pSources = &sources;
  lock.unlock();
  const bool converted = ConvertThumbnails(job);

  lock.lock();
  if (converted) {
    NameUnnamedPages(doc);
    BuildHost* host = job.m_pProgress;
    // A page this build could not write is not opened: what is there is an older gallery, or none.
    OpenFileFn open = [host, &job](const std::string& path) {
      if (!job.NotWritten(path)) host->OpenPage(path);
    };
    const SavePageFn save = GuardedPageSaver(job, sources);
    if (doc.m_nPageStyle == 1) {
      WriteModernGallery(doc, job.m_bView, open, save);
    } else {
      if (doc.m_bNoFrames) WriteUnframedGallery(doc, job.m_bView, open, save);
      if (doc.m_bFrames) WriteFramedGallery(doc, job.m_bView, open, save);
    }
  }
  const BuildStatus status = converted ? BuildStatus::kCompleted : BuildStatus::kCancelled;
  outputs.Finish(status, job.m_bClean, sources);
  job.m_pOutputs = nullptr;
  job.m_pSources = nullptr;
  return status;
}

int BuildThreadProc(BuildJob* job) {
  job->m_status = BuildGallery(*job);
  // A refused or cancelled build skips Done but still sets the event, so a waiting thread wakes in
  // every case. The status is stored first, and the job is not touched after Set.
  if (job->m_status == BuildStatus::kCompleted) job->m_pProgress->Done();
  job->m_evDone.Set();
  return 0;
}

}  // namespace fw
