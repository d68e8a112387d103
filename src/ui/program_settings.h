#pragma once

#include "pipeline/build_job.h"

namespace fw {

class BuildRunner;

// The program's own settings, as against a gallery's: kept with QSettings (organisation
// "QuillmoorLabs", application "Folioweave") under Build/, edited in the Preferences dialog and read
// by every build when it starts.
struct ProgramSettings {
  // The largest number of images converted at once that one may choose.
  static constexpr int kMaxJobs = 64;

  int m_nJobs = 0;       // Build/Jobs: images converted at once; 0 is one per core
  bool m_bFast = false;  // Build/Fast: the JPEG decoder shrinks large photos first
  // Build/ExistingThumbnails: "ask", "changed" or "all".
  ExistingThumbnails m_existing = ExistingThumbnails::kAsk;
  bool m_bOpenFolder = false;  // Build/OpenFolder: Generate opens the gallery's folder when it is done
  bool m_bClean = false;       // Build/Clean: a build removes the old files it no longer writes
  // Build/ApplyFirst: Generate and View stay on while the pages hold edits, and apply them first.
  bool m_bApplyFirst = false;

  // What is stored. A hand-edited file cannot upset a build: a number of jobs that is no number reads
  // as 0 and one outside 0 to kMaxJobs as the nearest end, an unknown choice as "ask".
  static ProgramSettings Load();
  void Save() const;
  // For a build about to start.
  void ApplyTo(BuildRunner& runner) const;

  bool operator==(const ProgramSettings&) const = default;
};

}  // namespace fw
