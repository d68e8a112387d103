#pragma once

#include <set>
#include <string>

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
  explicit SourceFiles(const CFolioweaveDoc& doc);

  bool Contains(const std::string& path) const;

 private:
  void Add(const std::string& path);

  std::set<std::string> m_paths;
  std::set<FileId> m_files;
};

// The reason a refused output is reported with.
inline constexpr const char* kIsGalleryImage = "it is one of the gallery's images";

// The build's page saver: refuses the gallery's own pictures, asks before it replaces a file the
// gallery did not write (BuildOutputs), records what it wrote and reports each page it cannot write.
SavePageFn GuardedPageSaver(BuildJob& job, const SourceFiles& sources);

}  // namespace fw
