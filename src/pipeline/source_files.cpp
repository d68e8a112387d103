#include "pipeline/source_files.h"

#include "base/paths.h"
#include "document/folioweave_doc.h"
#include "pipeline/build_job.h"
#include "pipeline/build_outputs.h"

namespace fw {

SourceFiles::SourceFiles(const CFolioweaveDoc& doc, const std::vector<PathFacts>* imageFacts)
    : m_imageFacts(doc.m_images.size()) {
  const bool looked = imageFacts && imageFacts->size() == doc.m_images.size();
  if (looked) m_imageFacts = *imageFacts;
  for (std::size_t i = 0; i < doc.m_images.size(); ++i) {
    const std::string& path = doc.m_images[i].m_strPath;
    Add(IsAbsolutePath(path) ? path : doc.m_strImageDir + path, &m_imageFacts[i], looked);
  }
  PathFacts facts;
  Add(doc.m_strHeadingImage, &facts);
  Add(doc.m_strBackgroundImage, &facts);
}

void SourceFiles::Add(const std::string& path, PathFacts* facts, bool bLooked) {
  if (path.empty()) return;
  m_paths.insert(ComparablePath(path));
  if (!bLooked) *facts = LookAt(path, true);
  if (facts->m_kind != PathFacts::Kind::kNothing) m_files.insert({facts->m_nDevice, facts->m_identity.m_nInode});
}

bool SourceFiles::Contains(const std::string& path) const { return Contains(path, LookAt(path, false)); }

bool SourceFiles::Contains(const std::string& path, const PathFacts& facts) const {
  if (m_paths.count(ComparablePath(path))) return true;
  const PathFacts file = facts.m_kind == PathFacts::Kind::kLink ? LookAt(path, true) : facts;
  return file.m_kind != PathFacts::Kind::kNothing && m_files.count({file.m_nDevice, file.m_identity.m_nInode});
}

SavePageFn GuardedPageSaver(BuildJob& job, const SourceFiles& sources) {
  return [&job, &sources](const HtmlPage& page, const std::string& path) {
    if (sources.Contains(path)) {
      job.FailWrite(path, kIsGalleryImage);
      return;
    }
    BuildOutputs* outputs = job.m_pOutputs;
    if (outputs) {
      // Comes before the foreign check, so a page left alone or failing to save still counts as
      // planned.
      outputs->Planned(path);
      if (outputs->IsForeign(path) && !outputs->MayReplaceForeign(path)) {
        outputs->Left(path);
        return;
      }
    }
    std::string why;
    if (!page.Save(path, &why, job.m_pDoc->m_strThumbDir)) {
      job.FailWrite(path, why);
      return;
    }
    if (outputs) outputs->Wrote(path);
  };
}

}  // namespace fw
