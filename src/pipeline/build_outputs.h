#pragma once

#include <atomic>
#include <map>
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
// Threads: everything runs on the build thread, except ForeignAnswer, IsAsWritten, KnownImage and
// NotedPhoto, which Work calls anywhere.
class BuildOutputs {
 public:
  // Reads the record in the thumbnail folder; a damaged one is said once and counts as empty.
  explicit BuildOutputs(BuildJob& job);

  // Something is at the path (a link too) that this gallery did not write.
  bool IsForeign(const std::string& path) const;
  // The same from what a look at the path itself found.
  bool IsForeign(const std::string& path, const PathFacts& facts) const;
  // The file is exactly as an earlier build of this gallery wrote it: the record names it with the
  // size and time it has now. Safe on any thread (the old record is not changed during the build).
  bool IsAsWritten(const std::string& path) const;
  // The image file at the path as an earlier build noted it, while the file is still the one it
  // noted (stamp and identity): then it is whole and of that size without being read. Any thread.
  bool KnownImage(const std::string& path, int* width, int* height, FileStamp* stamp) const;
  bool KnownImage(const std::string& path, const PathFacts& facts, int* width, int* height) const;
  // What an earlier build noted of the photo the thumbnail at the path shows, or null; the caller
  // compares the photo's file with the note. Any thread.
  const PhotoNote* NotedPhoto(const std::string& thumbPath) const;
  // For a foreign file the build would replace: the overwrite question, saying so, with its own
  // Yes To All and No To All, which last for the build.
  bool MayReplaceForeign(const std::string& path);
  OverwriteMode ForeignAnswer() const { return m_foreign.load(); }

  // A file this build writes or keeps (so --clean leaves it), written or not.
  void Planned(const std::string& path);
  // The same with what a look at the path found just now, which spares looking again at the end.
  void Planned(const std::string& path, const PathFacts& facts);
  // The file was written: recorded with its stamp.
  void Wrote(const std::string& path);
  // A foreign file the build would have replaced and left as it was.
  void Left(const std::string& path);
  // What this build learnt, for the next one: the file at the path is a whole image of this size
  // (noted only while the record lists the file as it is now), and the photo a thumbnail shows.
  void NoteImage(const std::string& path, int width, int height);
  void NotePhoto(const std::string& thumbPath, const PhotoNote& note);

  // At the end of the build: names the files left as they were, with bClean (and a completed build)
  // removes what earlier builds wrote that this one did not, and stores the record.
  void Finish(BuildStatus status, bool bClean, const SourceFiles& sources);

 private:
  // The path's name below the thumbnail folder, "" when it is not below it.
  std::string NameOf(const std::string& path) const;

  BuildJob& m_job;
  std::string m_strDir;           // the thumbnail folder, as the document spells it
  ManifestLimits m_limits;        // what the record of a gallery of this size may hold
  std::string m_strDirKey;        // its comparable form, ending in "/"
  bool m_bRecordRead = false;     // the record was there and sound
  bool m_bRecordDamaged = false;  // something was there that is no sound record
  Manifest m_old;                 // what the record said
  ManifestEntries m_written;
  std::map<std::string, ImageNote> m_images;  // this build's notes
  std::map<std::string, PhotoNote> m_photos;
  std::set<std::string> m_planned;
  std::set<std::string> m_there;  // files seen there during the build
  std::atomic<OverwriteMode> m_foreign{OverwriteMode::kAsk};
};

// The text of the overwrite question for a file this gallery did not write.
std::string ForeignOverwriteText(const std::string& path);

}  // namespace fw
