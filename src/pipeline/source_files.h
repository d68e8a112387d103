#pragma once

#include <set>
#include <string>
#include <vector>

#include "base/file_stamp.h"
#include "base/file_system.h"
#include "html/save_page.h"

namespace fw {

class CFolioweaveDoc;
struct BuildJob;

// The gallery's own pictures (its images, heading image and background), which no thumbnail or page
// may replace whatever the overwrite answer: compared by resolved path, and by device and inode for
// a file that exists (so a link or a second spelling is caught too).
class SourceFiles {
 public:
  // imageFacts, when it has one entry per image: what a look at each image's file found just before
  // (BuildJob::m_sourceFacts), taken instead of looking again.
  explicit SourceFiles(const CFolioweaveDoc& doc, const std::vector<PathFacts>* imageFacts = nullptr);

  bool Contains(const std::string& path) const;
  // The same with what a look at the path itself found (LookAt without following), which spares
  // looking again unless it is a link.
  bool Contains(const std::string& path, const PathFacts& facts) const;
  // What the look at image i of the document's list found, following links, when the list was read.
  PathFacts ImageFacts(std::size_t i) const { return i < m_imageFacts.size() ? m_imageFacts[i] : PathFacts(); }

 private:
  void Add(const std::string& path, PathFacts* facts, bool bLooked = false);

  std::set<std::string> m_paths;
  std::set<FileId> m_files;
  std::vector<PathFacts> m_imageFacts;
};

// The reason a refused output is reported with.
inline constexpr const char* kIsGalleryImage = "it is one of the gallery's images";

// The build's page saver: refuses the gallery's own pictures, asks before it replaces a file the
// gallery did not write (BuildOutputs), records what it wrote and reports each page it cannot write.
SavePageFn GuardedPageSaver(BuildJob& job, const SourceFiles& sources);

}  // namespace fw
