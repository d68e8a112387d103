#include "pipeline/build_gallery.h"

#include "document/folioweave_doc.h"
#include "document/setting_rules.h"
#include "html/framed_writer.h"
#include "html/modern_writer.h"
#include "html/open_file.h"
#include "html/page_names.h"
#include "html/unframed_writer.h"
#include "pipeline/build_claim.h"
#include "pipeline/build_job.h"
#include "pipeline/convert_thumbnails.h"
#include "pipeline/source_files.h"

namespace fw {

bool BuildGallery(BuildJob& job) {
  CFolioweaveDoc& doc = *job.m_pDoc;
  BuildClaim claim(job);
  if (!claim.Held()) return true;
  // A project written by hand or by another program may hold values no page lets one choose.
  std::vector<std::string> problems = CheckSettings(doc);
  job.m_nSettingProblems = static_cast<int>(problems.size());
  for (const std::string& problem : problems) job.m_pProgress->ShowError(problem);
  if (!ConvertThumbnails(job)) return false;

  std::unique_lock<std::mutex> lock = doc.LockForBuild();
  NameUnnamedPages(doc);
  BuildHost* host = job.m_pProgress;
  OpenFileFn open = [host](const std::string& path) { host->OpenPage(path); };
  const SourceFiles sources(doc);
  const SavePageFn save = GuardedPageSaver(job, sources);
  if (doc.m_nPageStyle == 1) {
    WriteModernGallery(doc, job.m_bView, open, save);
    return true;
  }
  if (doc.m_bNoFrames) WriteUnframedGallery(doc, job.m_bView, open, save);
  if (doc.m_bFrames) WriteFramedGallery(doc, job.m_bView, open, save);
  return true;
}

int BuildThreadProc(BuildJob* job) {
  job->m_bCompleted = BuildGallery(*job);
  if (job->m_bCompleted) job->m_pProgress->Done();
  job->m_evDone.Set();
  return 0;
}

}  // namespace fw
