#include "pipeline/build_gallery.h"

#include "document/folioweave_doc.h"
#include "html/framed_writer.h"
#include "html/open_file.h"
#include "html/page_names.h"
#include "html/unframed_writer.h"
#include "pipeline/build_job.h"
#include "pipeline/convert_thumbnails.h"

namespace fw {

bool BuildGallery(BuildJob& job) {
  CFolioweaveDoc& doc = *job.m_pDoc;
  if (doc.IsBuildRunning()) return true;
  if (!ConvertThumbnails(job)) return false;

  DocumentLockGuard lock(*doc.m_pLock);
  NameUnnamedPages(doc);
  BuildHost* host = job.m_pProgress;
  OpenFileFn open = [host](const std::string& path) { host->OpenPage(path); };
  if (doc.m_bNoFrames) WriteUnframedGallery(doc, job.m_bView, open);
  if (doc.m_bFrames) WriteFramedGallery(doc, job.m_bView, open);
  return true;
}

int BuildThreadProc(BuildJob* job) {
  job->m_bCompleted = BuildGallery(*job);
  if (job->m_bCompleted) job->m_pProgress->Done();
  job->m_evDone.Set();
  return 0;
}

}  // namespace fw
