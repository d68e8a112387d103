#include "pipeline/build_runner.h"

#include "document/folioweave_doc.h"
#include "pipeline/build_gallery.h"

namespace fw {

std::string BuildRunner::Caption(bool bView) {
  return bView ? "Converting Thumbnails and Generating HTML for Viewing"
               : "Converting Thumbnails and Generating HTML";
}

int BuildRunner::StepCount(const CFolioweaveDoc& doc) { return static_cast<int>(doc.m_images.size()) + 2; }

void BuildRunner::StartBuild(CFolioweaveDoc& doc, bool bView) {
  StopWorker();
  m_job.m_evCancel.Reset();
  m_job.m_evDone.Reset();
  m_job.m_pDoc = &doc;
  m_job.m_bView = bView;
  m_job.m_status = BuildStatus::kRefused;
  PrepareBuild(m_job);
  // Claimed here, on the UI thread, so that the document shows a running build from this moment; a
  // document another build holds gets a worker that leaves it alone.
  m_job.m_bClaimed = doc.BeginBuild();
  m_bFinished.store(false);
  m_worker = std::thread([this] {
    BuildThreadProc(&m_job);
    if (m_job.m_bClaimed) {
      m_job.m_bClaimed = false;
      m_job.m_pDoc->EndBuild();
    }
    m_bFinished.store(true);
    if (m_finished) m_finished();
  });
}

void BuildRunner::StopWorker() {
  if (!m_worker.joinable()) return;
  if (!m_bFinished.load()) {
    m_job.m_evCancel.Set();
    m_job.m_evDone.Wait();
  }
  m_worker.join();
}

}  // namespace fw
