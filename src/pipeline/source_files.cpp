/*
 * Gathers the gallery's pictures once, then wraps page saving in checks against them. The saver
 * tests for a gallery picture first, so MayReplaceForeign is never asked about one. It holds the
 * job and the sources by reference, so both must outlive it.
 */
#include "pipeline/source_files.h"

#include "base/paths.h"
#include "document/folioweave_doc.h"
#include "pipeline/build_job.h"
#include "pipeline/build_outputs.h"

namespace fw {

SourceFiles::SourceFiles(const CFolioweaveDoc& doc) {
  for (const ImageEntry& entry : doc.m_images)
    Add(IsAbsolutePath(entry.m_strPath) ? entry.m_strPath : doc.m_strImageDir + entry.m_strPath);
  Add(doc.m_strHeadingImage);
  Add(doc.m_strBackgroundImage);
}

void SourceFiles::Add(const std::string& path) {
  if (path.empty()) return;
  m_paths.insert(ComparablePath(path));
  FileId id;
  // A file that cannot be identified is guarded by its path alone.
  if (IdentifyFile(path, &id)) m_files.insert(id);
}

bool SourceFiles::Contains(const std::string& path) const {
  if (m_paths.count(ComparablePath(path))) return true;
  FileId id;
  return IdentifyFile(path, &id) && m_files.count(id);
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
