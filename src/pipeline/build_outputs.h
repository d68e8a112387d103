#pragma once

#include <atomic>
#include <set>
#include <string>
#include <vector>

#include "pipeline/build_job.h"
#include "pipeline/build_manifest.h"

namespace fw {

class SourceFiles;

// The files of one build, against the gallery's record of what its builds wrote (build_manifest.h).
// A build never replaces a file the gallery did not write unless the person says so; the record
// also tells --clean what an earlier build wrote that this one no longer does.
//
// A file counts as the gallery's own when the record names it, or when it is a page that begins
// with the very comment lines our pages begin with (galleries built before the record existed).
//
// Threads: everything runs on the build thread, except ForeignAnswer and IsAsWritten, which Work
// calls anywhere.
class BuildOutputs {
 public:
  // Reads the record in the thumbnail folder; a damaged one is said once and counts as empty.
  explicit BuildOutputs(BuildJob& job);

  // Something is at the path (a link too) that this gallery did not write.
  bool IsForeign(const std::string& path) const;
  // The file is exactly as an earlier build of this gallery wrote it: the record names it with the
  // size and time it has now. Safe on any thread (the old record is not changed during the build).
  bool IsAsWritten(const std::string& path) const;
  // For a foreign file the build would replace: the overwrite question, saying so, with its own
  // Yes To All and No To All, which last for the build.
  bool MayReplaceForeign(const std::string& path);
  OverwriteMode ForeignAnswer() const { return m_foreign.load(); }

  // A file this build writes or keeps (so --clean leaves it), written or not.
  void Planned(const std::string& path);
  // The file was written: recorded with its stamp.
  void Wrote(const std::string& path);
  // A foreign file the build would have replaced and left as it was.
  void Left(const std::string& path);

  // At the end of the build: names the files left as they were, with bClean (and a completed build)
  // removes what earlier builds wrote that this one did not, and stores the record.
  void Finish(BuildStatus status, bool bClean, const SourceFiles& sources);

 private:
  // The path's name below the thumbnail folder, "" when it is not below it.
  std::string NameOf(const std::string& path) const;

  BuildJob& m_job;
  std::string m_strDir;           // the thumbnail folder, as the document spells it
  std::string m_strDirKey;        // its comparable form, ending in "/"
  bool m_bRecordRead = false;     // the record was there and sound
  bool m_bRecordDamaged = false;  // something was there that is no sound record
  ManifestEntries m_old;          // what the record said
  ManifestEntries m_written;
  std::set<std::string> m_planned;
  std::atomic<OverwriteMode> m_foreign{OverwriteMode::kAsk};
};

// The text of the overwrite question for a file this gallery did not write.
std::string ForeignOverwriteText(const std::string& path);

}  // namespace fw
