#pragma once

#include "document/folioweave_doc.h"
#include "pipeline/build_job.h"

namespace fw {

// A build run without a runner (BuildGallery or ConvertThumbnails called directly) claims the
// document for its own length; a job the runner claimed already keeps its claim.
class BuildClaim {
 public:
  explicit BuildClaim(BuildJob& job) : m_job(job) {
    if (m_job.m_bClaimed) return;
    m_bOwn = m_job.m_pDoc->BeginBuild();
    m_job.m_bClaimed = m_bOwn;
  }
  ~BuildClaim() {
    if (!m_bOwn) return;
    m_job.m_bClaimed = false;
    m_job.m_pDoc->EndBuild();
  }
  BuildClaim(const BuildClaim&) = delete;
  BuildClaim& operator=(const BuildClaim&) = delete;

  // False: another build holds the document, and this one must leave it alone.
  bool Held() const { return m_job.m_bClaimed; }

 private:
  BuildJob& m_job;
  bool m_bOwn = false;
};

}  // namespace fw
