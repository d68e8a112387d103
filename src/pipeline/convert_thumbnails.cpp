#include "pipeline/convert_thumbnails.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <system_error>
#include <vector>

#include "base/file_stamp.h"
#include "base/file_system.h"
#include "base/paths.h"
#include "document/folioweave_doc.h"
#include "html/page_names.h"
#include "html/picture_page_writer.h"
#include "pipeline/build_claim.h"
#include "pipeline/build_gallery.h"
#include "pipeline/build_job.h"
#include "pipeline/build_outputs.h"
#include "pipeline/convert_stages.h"
#include "pipeline/parallel_convert.h"
#include "pipeline/source_files.h"
#include "pipeline/thumbnail_task.h"

namespace fw {

namespace {

// A ".." piece would put the thumbnail (and its directories) outside the thumbnail directory.
bool ClimbsOut(const std::string& relative) {
  std::size_t start = 0;
  while (start <= relative.size()) {
    std::size_t end = relative.find_first_of("\\/", start);
    if (end == std::string::npos) end = relative.size();
    if (relative.compare(start, end - start, "..") == 0) return true;
    start = end + 1;
  }
  return false;
}

// Where an entry's thumbnail goes: thumbnail directory + m_strSubDir + m_strBase + m_strTail, with
// the suffix and extension in the tail.
struct ThumbnailName {
  std::string m_strSubDir;
  std::string m_strBase;
  std::string m_strTail;

  std::string Path(const CFolioweaveDoc& doc) const {
    return doc.m_strThumbDir + m_strSubDir + m_strBase + m_strTail;
  }
  // The name a later image that shares this one gets: "a_2_th.jpg", "a_3_th.jpg", ...
  std::string NumberedPath(const CFolioweaveDoc& doc, int n) const {
    return doc.m_strThumbDir + m_strSubDir + m_strBase + "_" + std::to_string(n) + m_strTail;
  }
};

ThumbnailName NameThumbnail(const CFolioweaveDoc& doc, const ImageEntry& entry) {
  PathParts parts = SplitPath(entry.m_strPath);
  bool absolute = IsAbsolutePath(entry.m_strPath);
  std::string subDir = absolute || ClimbsOut(parts.m_strDir) ? "" : parts.m_strDir;
  std::string suffix = doc.m_strThumbSuffix;
  const char* ext = ThumbnailFormatOf(doc) == ImageFormat::kJpeg ? ".jpg" : ".bmp";
  if (ClimbsOut(subDir + parts.m_strBase + suffix + ext)) {
    subDir.clear();
    std::replace_if(suffix.begin(), suffix.end(), IsSeparator, '_');
  }
  return {subDir, parts.m_strBase, suffix + ext};
}

// What is known of a photo's file before the run: its stamp and identity, and, when an earlier build's
// note of it still holds, its format and size (ThumbnailTask's source fields).
struct KnownSource {
  bool m_bStamped = false;
  FileStamp m_stamp;
  FileIdentity m_identity;
  bool m_bPictureKnown = false;
  ImageFormat m_format = ImageFormat::kJpeg;
  int m_nCx = -1;
  int m_nCy = -1;

  void Into(ThumbnailTask& task) const {
    task.m_bSourceStamped = m_bStamped;
    task.m_sourceStamp = m_stamp;
    task.m_sourceIdentity = m_identity;
    task.m_bPictureKnown = m_bPictureKnown;
    if (m_bPictureKnown) task.m_sourceFormat = m_format;
    task.m_nKnownCx = m_nCx;
    task.m_nKnownCy = m_nCy;
  }
};

// Names and group of one entry (with what `known` says of its source); creates its subdirectories below the thumbnail directory.
ThumbnailTask PlanImage(CFolioweaveDoc& doc, const ImageEntry& entry, const std::string& thumbPath,
                        const std::string& subDir, const KnownSource& known) {
  bool absolute = IsAbsolutePath(entry.m_strPath);
  ThumbnailTask task;
  known.Into(task);
  task.m_strSourcePath = absolute ? entry.m_strPath : doc.m_strImageDir + entry.m_strPath;
  task.m_strCaption = entry.m_strCaption;
  if (!task.m_bPictureKnown) task.m_sourceFormat = ImageFormatOf(task.m_strSourcePath);
  task.m_strThumbPath = thumbPath;

  PictureRecord& record = task.m_record;
  record.m_strPicturePath = task.m_strSourcePath;
  record.m_nGroup = doc.FindOrAddGroup(entry.m_strGroup, false);
  if (!subDir.empty()) CreateDirectoryPath(doc.m_strThumbDir, subDir);
  record.m_strThumbRel = RelativeTail(task.m_strThumbPath, doc.m_strThumbDir).m_strTail;
  record.m_strPageRel = RelativeTail(PicturePagePath(task.m_strThumbPath), doc.m_strThumbDir).m_strTail;
  return task;
}

// Different images that would share one thumbnail (a.jpg and a.bmp, or a.jpg in two folders): the
// first keeps its name, each later one gets the first free numbered name, never one that another
// image of the gallery has by right or that is one of its pictures.
class ThumbnailNames {
 public:
  ThumbnailNames(const CFolioweaveDoc& doc, const SourceFiles& sources) : m_doc(doc), m_sources(sources) {
    for (const ImageEntry& entry : doc.m_images)
      m_reserved.insert(ComparablePath(NameThumbnail(doc, entry).Path(doc)));
  }

  // The entry's thumbnail path; *bRenamed when it had to leave its own name.
  std::string Take(const ThumbnailName& name, bool* bRenamed) {
    std::string path = name.Path(m_doc);
    const std::string own = ComparablePath(path);
    *bRenamed = !m_taken.insert(own).second;
    if (!*bRenamed) return path;
    // Names are only ever taken, never given back, so a name's first free number never goes down:
    // the search resumes where the last one for this name stopped, and many images sharing one
    // name cost linear time, not quadratic.
    int& n = m_nextNumber.try_emplace(own, 2).first->second;
    for (;; ++n) {
      path = name.NumberedPath(m_doc, n);
      const std::string key = ComparablePath(path);
      if (m_reserved.count(key) || m_taken.count(key) || m_sources.Contains(path) ||
          m_sources.Contains(PicturePagePath(path)))
        continue;
      m_taken.insert(key);
      ++n;
      return path;
    }
  }

 private:
  const CFolioweaveDoc& m_doc;
  const SourceFiles& m_sources;
  std::set<std::string> m_reserved;  // every entry's own name
  std::set<std::string> m_taken;     // the names given so far
  std::map<std::string, int> m_nextNumber;  // per shared name: the first number not yet tried
};

// The images of one build as ParallelConvert runs them. Begin does what the one-at-a-time pass did
// before converting (step, name, group, the overwrite question), Work reads the source, Finish writes
// and reports; the names are given out before the run, in list order, since each depends only on
// those before it.
class ThumbnailStages : public ConvertStages {
 public:
  ThumbnailStages(BuildJob& job, BuildOutputs& outputs, const SourceFiles& sources, const SavePageFn& save)
      : m_job(job), m_doc(*job.m_pDoc), m_outputs(outputs), m_sources(sources), m_save(save) {
    m_mode.store(job.m_existing == ExistingThumbnails::kRemakeAll       ? OverwriteMode::kAll
                 : job.m_existing == ExistingThumbnails::kRemakeChanged ? OverwriteMode::kNone
                                                                        : OverwriteMode::kAsk);
    ThumbnailNames names(m_doc, sources);
    const std::size_t count = m_doc.m_images.size();
    m_names.reserve(count);
    m_tasks.resize(count);
    m_reads.resize(count);
    for (std::size_t i : job.m_missingImages)
      if (i < count) m_missing.insert(i);
    const FolderLooker thumbs(m_doc.m_strThumbDir);
    for (const ImageEntry& entry : m_doc.m_images) {
      // A missing photo keeps its name, so that the names of the others do not shift while a drive
      // is not mounted.
      Named named{NameThumbnail(m_doc, entry), "", false, false, false, "", {}};
      named.m_strThumbPath = names.Take(named.m_name, &named.m_bRenamed);
      // One look at what is there serves every question about it.
      named.m_thumbFacts = thumbs.LookAt(named.m_strThumbPath, false);
      named.m_bRefused = sources.Contains(named.m_strThumbPath, named.m_thumbFacts);
      named.m_bForeign = !named.m_bRefused && m_outputs.IsForeign(named.m_strThumbPath, named.m_thumbFacts);
      // What this build makes, or would make were the photo there, is not cleaned away.
      m_outputs.Planned(named.m_strThumbPath, named.m_thumbFacts);
      if (NeedsPicturePages(m_doc)) m_outputs.Planned(PicturePagePath(named.m_strThumbPath));
      named.m_strSourcePath =
          IsAbsolutePath(entry.m_strPath) ? entry.m_strPath : m_doc.m_strImageDir + entry.m_strPath;
      m_names.push_back(std::move(named));
    }
    m_known.resize(count);
    m_light.resize(count);
    m_noted.resize(count);
    m_fromNotes.resize(count);
    for (std::size_t i = 0; i < count; ++i)
      if (!m_missing.count(i)) Survey(i, sources.ImageFacts(i));
  }

  // The work each image is expected to cost: its source's size on disk.
  std::vector<int64_t> Costs() const {
    std::vector<int64_t> costs;
    for (const KnownSource& known : m_known) costs.push_back(known.m_bStamped ? known.m_stamp.m_nSize : 0);
    return costs;
  }

  // What each image's Work is expected to allocate, for the memory budget of the run; nothing for
  // one that the notes already answer.
  std::vector<int64_t> Memory() const {
    std::vector<int64_t> memory;
    for (std::size_t i = 0; i < m_names.size(); ++i)
      memory.push_back(m_light[i] ? 0 : EstimateSourceMemory(m_names[i].m_strSourcePath, m_doc));
    return memory;
  }

  // A kept thumbnail that the notes answer costs a look at its files: less than handing it over.
  bool IsLight(int k) const override {
    return m_light[static_cast<std::size_t>(k)] && m_mode.load() == OverwriteMode::kNone;
  }

  void Begin(int k) override {
    const ImageEntry& entry = m_doc.m_images[static_cast<std::size_t>(k)];
    const Named& named = m_names[static_cast<std::size_t>(k)];
    m_job.m_pProgress->Step();
    if (m_missing.count(static_cast<std::size_t>(k))) return;
    const std::size_t i = static_cast<std::size_t>(k);
    ThumbnailTask task = PlanImage(m_doc, entry, named.m_strThumbPath, named.m_name.m_strSubDir, m_known[i]);
    task.m_pSources = &m_sources;
    task.m_pOutputs = &m_outputs;
    if (named.m_bRenamed && !m_bRenameTold) {
      m_job.m_pProgress->ShowError("Images share the thumbnail " + named.m_name.Path(m_doc) +
                                   "; each later one gets a numbered name, such as " + task.m_strThumbPath);
      m_bRenameTold = true;
    }
    if (named.m_bRefused) {
      m_job.FailWrite(task.m_strThumbPath, kIsGalleryImage);
      task.m_bWrite = false;
      task.m_bRefused = true;
    } else if (named.m_bForeign) {
      // Only the person replaces a file the gallery did not write, whatever the other answers.
      task.m_bWrite = m_outputs.MayReplaceForeign(task.m_strThumbPath);
      task.m_bForeign = !task.m_bWrite;
      task.m_bRemakeIfChanged = !task.m_bWrite && m_job.m_bRemakeChanged;
    } else {
      // The question is asked only for a thumbnail that exists while the answer is Ask (m_light: one
      // was just seen).
      OverwriteMode mode = m_mode.load();
      task.m_bWrite = mode == OverwriteMode::kAll ||
                      (!m_light[i] && !ImageFileExists(task.m_strThumbPath, "")) ||
                      MayOverwrite(*m_job.m_pProgress, "Overwrite " + task.m_strThumbPath + "?", mode);
      task.m_bRemakeIfChanged = !task.m_bWrite && m_job.m_bRemakeChanged;
      m_mode.store(mode);
    }
    m_tasks[i] = std::move(task);
  }

  bool Work(int k, bool begun) override {
    const std::size_t i = static_cast<std::size_t>(k);
    if (m_missing.count(i)) return true;
    if (begun) {
      Read(i, m_tasks[i]);
      return true;
    }
    // Begin's decisions foreseen from what it will see; where an answer is still to come, wait.
    const Named& named = m_names[i];
    ThumbnailTask guess;
    m_known[i].Into(guess);
    guess.m_strSourcePath = named.m_strSourcePath;
    guess.m_strThumbPath = named.m_strThumbPath;
    if (!guess.m_bPictureKnown) guess.m_sourceFormat = ImageFormatOf(named.m_strSourcePath);
    if (named.m_bRefused) {
      guess.m_bWrite = false;
      guess.m_bRefused = true;
    } else if (named.m_bForeign) {
      const OverwriteMode answer = m_outputs.ForeignAnswer();
      if (answer == OverwriteMode::kAsk) return false;
      if (answer == OverwriteMode::kNone) {
        guess.m_bWrite = false;
        guess.m_bForeign = true;
        guess.m_bRemakeIfChanged = m_job.m_bRemakeChanged;
      }
    } else {
      const OverwriteMode mode = m_mode.load();
      if (mode != OverwriteMode::kAll && (m_light[i] || ImageFileExists(named.m_strThumbPath, ""))) {
        if (mode == OverwriteMode::kAsk) return false;
        guess.m_bWrite = false;
        guess.m_bRemakeIfChanged = m_job.m_bRemakeChanged;
      }
    }
    Read(i, guess);
    return true;
  }

  void Finish(int k) override {
    const std::size_t i = static_cast<std::size_t>(k);
    if (m_missing.count(i)) {
      // Said once before the build; the record keeps the list in step and is on no page.
      PictureRecord record;
      record.m_strPicturePath = m_names[i].m_strSourcePath;
      record.m_nGroup = kNoGroup;
      m_doc.m_pictures.push_back(std::move(record));
      return;
    }
    const ThumbnailTask& task = m_tasks[i];
    ThumbnailResult result = WriteThumbnail(task, std::move(m_reads[i]), m_doc, m_save, m_job.m_bFast);
    m_reads[i] = SourceRead();
    if (result.m_bKept) ++m_job.m_nKeptThumbnails;
    if (result.m_bLeft) m_outputs.Left(task.m_strThumbPath);
    if (!result.m_bDecoded) {
      // A photo refused for what it would cost says why: nothing else tells it from a broken file.
      const bool refused = result.m_sourceError.m_nCode == kImageOverBudget;
      m_job.m_pProgress->ShowError("Cannot open image file " + task.m_strSourcePath +
                                   (refused ? ": " + result.m_sourceError.m_strText : ""));
      ++m_job.m_nFailedImages;
    } else if (!result.m_strDamage.empty()) {
      m_job.m_pProgress->ShowError("The image file " + task.m_strSourcePath + " is damaged (" +
                                   result.m_strDamage + "); its thumbnail shows what could be read");
      ++m_job.m_nDamagedImages;
    }
    const PictureRecord& made = result.m_record;
    if (!result.m_thumbError.IsOk()) {
      m_job.FailWrite(task.m_strThumbPath, result.m_thumbError.m_strText);
    } else if (result.m_bWritten) {
      m_outputs.Wrote(task.m_strThumbPath);
      m_outputs.NoteImage(task.m_strThumbPath, made.m_nThumbCx, made.m_nThumbCy);
    } else if (result.m_bKept && !task.m_bForeign && !m_fromNotes[i]) {
      m_outputs.NoteImage(task.m_strThumbPath, made.m_nThumbCx, made.m_nThumbCy);
    }
    // A read made from the notes leaves them as they are.
    if (result.m_bDecoded && task.m_bSourceStamped && made.m_nPictureCx > 0 && made.m_nPictureCy > 0 &&
        !m_fromNotes[i])
      m_outputs.NotePhoto(task.m_strThumbPath, {task.m_sourceFormat, made.m_nPictureCx, made.m_nPictureCy,
                                                task.m_sourceStamp, task.m_sourceIdentity});
    for (const auto& [path, why] : result.m_outputErrors) m_job.FailWrite(path, why);
    // The files beside the thumbnail (the modern style's, a picture's JPEG copy), made or kept, are
    // the gallery's too.
    std::vector<ModernOutput> outputs;
    if (result.m_bDecoded)
      outputs = PlanThumbnailOutputs(task, m_doc, {made.m_nThumbCx, made.m_nThumbCy},
                                     {made.m_nPictureCx, made.m_nPictureCy});
    for (const ModernOutput& output : outputs) m_outputs.Planned(output.m_strPath);
    for (const std::string& path : result.m_writtenOutputs) m_outputs.Wrote(path);
    for (const std::string& path : result.m_leftOutputs) m_outputs.Left(path);
    // Each output now there as planned, made or found current beside a kept thumbnail, is noted.
    if ((result.m_bWritten || result.m_bKept) && !m_fromNotes[i]) {
      std::set<std::string> missed(result.m_leftOutputs.begin(), result.m_leftOutputs.end());
      for (const auto& failed : result.m_outputErrors) missed.insert(failed.first);
      for (const ModernOutput& output : outputs)
        if (!missed.count(output.m_strPath)) m_outputs.NoteImage(output.m_strPath, output.m_nCx, output.m_nCy);
    }
    m_doc.m_pictures.push_back(std::move(result.m_record));
    m_tasks[i] = ThumbnailTask();
  }

 private:
  struct Named {
    ThumbnailName m_name;
    std::string m_strThumbPath;
    bool m_bRenamed;
    bool m_bRefused;  // the name is one of the gallery's images
    bool m_bForeign;  // a file the gallery did not write is there
    std::string m_strSourcePath;
    PathFacts m_thumbFacts;  // what was at the thumbnail's path before the run
  };

  // Before the run: the source's stamp and identity (its cost, and the next build's note of it) and,
  // for a thumbnail this build would keep, the read the notes of earlier builds make without reading.
  void Survey(std::size_t i, const PathFacts& source) {
    const Named& named = m_names[i];
    KnownSource& known = m_known[i];
    known.m_bStamped = source.m_kind == PathFacts::Kind::kRegular;
    if (!known.m_bStamped) return;
    known.m_stamp = source.m_stamp;
    known.m_identity = source.m_identity;
    const PhotoNote* note = m_outputs.NotedPhoto(named.m_strThumbPath);
    if (!note || !(note->m_stamp == known.m_stamp) || !(note->m_identity == known.m_identity)) return;
    known.m_bPictureKnown = true;
    known.m_format = note->m_format;
    known.m_nCx = note->m_nWidth;
    known.m_nCy = note->m_nHeight;
    if (named.m_bRefused || named.m_bForeign || m_mode.load() == OverwriteMode::kAll) return;
    ThumbnailTask guess;
    known.Into(guess);
    guess.m_strSourcePath = named.m_strSourcePath;
    guess.m_strThumbPath = named.m_strThumbPath;
    guess.m_bWrite = false;
    guess.m_bRemakeIfChanged = m_job.m_bRemakeChanged;
    guess.m_pOutputs = &m_outputs;
    SourceRead read;
    m_light[i] = ReadFromNotes(guess, named.m_thumbFacts, m_doc, &read);
    // Only its sizes are kept, since a read for each of many photos would hold much memory for nothing.
    if (m_light[i]) m_noted[i] = {read.m_nPictureCx, read.m_nPictureCy, read.m_nKeptCx, read.m_nKeptCy};
  }

  // Work's read: the one the notes made before the run when it was made for Begin's decisions (a
  // kept thumbnail, nothing to make), else a read of the files.
  void Read(std::size_t i, const ThumbnailTask& task) {
    m_fromNotes[i] = m_light[i] && !task.m_bWrite && !task.m_bRefused && !task.m_bForeign &&
                     task.m_bRemakeIfChanged == m_job.m_bRemakeChanged;
    if (!m_fromNotes[i]) {
      m_reads[i] = ReadSource(task, m_doc, m_job.m_bFast);
      return;
    }
    SourceRead& read = m_reads[i];
    read = SourceRead();
    read.m_bWrite = false;
    read.m_bRemakeIfChanged = task.m_bRemakeIfChanged;
    read.m_bRead = true;
    read.m_bDecoded = true;
    read.m_nPictureCx = m_noted[i].m_nPictureCx;
    read.m_nPictureCy = m_noted[i].m_nPictureCy;
    read.m_bKept = true;
    read.m_nKeptCx = m_noted[i].m_nKeptCx;
    read.m_nKeptCy = m_noted[i].m_nKeptCy;
  }

  BuildJob& m_job;
  CFolioweaveDoc& m_doc;
  BuildOutputs& m_outputs;
  const SourceFiles& m_sources;
  const SavePageFn& m_save;
  std::vector<Named> m_names;  // fixed before the run
  std::set<std::size_t> m_missing;  // photos left out (BuildJob::m_missingImages)
  // One slot per image: a task is written by Begin and read by Work and Finish, a read written by
  // Work and taken by Finish.
  std::vector<ThumbnailTask> m_tasks;
  std::vector<SourceRead> m_reads;
  // Fixed before the run, per image: what is known of its source, whether the notes answer a kept
  // thumbnail, and the sizes of that read, which Work makes from them.
  struct NotedSizes {
    int m_nPictureCx = -1;
    int m_nPictureCy = -1;
    int m_nKeptCx = -1;
    int m_nKeptCy = -1;
  };
  std::vector<KnownSource> m_known;
  std::vector<char> m_light;
  std::vector<NotedSizes> m_noted;
  std::vector<char> m_fromNotes;  // written by Work, read by Finish: the read came from m_noted
  std::atomic<OverwriteMode> m_mode{OverwriteMode::kAsk};  // written by Begin, foreseen by Work
  bool m_bRenameTold = false;
};

}  // namespace

std::string OutputClashMessage(const CFolioweaveDoc& doc, const std::vector<std::size_t>& missing,
                               const SourceFiles& sources, std::string* clashPath) {
  const std::set<std::size_t> left(missing.begin(), missing.end());
  // The names the conversion will give, in its order (a missing photo keeps its name too).
  ThumbnailNames names(doc, sources);
  std::vector<std::string> thumbs;
  for (const ImageEntry& entry : doc.m_images) {
    bool renamed = false;
    thumbs.push_back(names.Take(NameThumbnail(doc, entry), &renamed));
  }
  const auto photo = [&doc](std::size_t i) {
    const std::string& path = doc.m_images[i].m_strPath;
    return IsAbsolutePath(path) ? path : doc.m_strImageDir + path;
  };
  const std::string advice =
      ", so nothing was built. Set a thumbnail suffix (such as _th) or rename the photo.";
  if (doc.m_nPageStyle == 1 || NeedsPicturePages(doc)) {
    // The pages are the groups the build will find (FindOrAddGroup over the photos that are there).
    std::set<std::string> groups;
    for (std::size_t i = 0; i < doc.m_images.size(); ++i)
      if (!left.count(i)) groups.insert(doc.m_bSeparatePages ? doc.m_images[i].m_strGroup : "");
    std::map<std::string, std::string> pages;  // comparable path -> name
    for (const std::string& name : GalleryPageNames(doc, static_cast<int>(groups.size())))
      pages.emplace(ComparablePath(doc.m_strThumbDir + name), name);
    for (std::size_t i = 0; i < doc.m_images.size(); ++i) {
      if (left.count(i)) continue;
      const std::string page = PicturePagePath(thumbs[i]);
      const auto clash = pages.find(ComparablePath(page));
      if (clash == pages.end()) continue;
      *clashPath = page;
      return "The photo " + photo(i) + " would get the picture page " + page +
             ", which is also the gallery's page " + clash->second + advice;
    }
  }
  if (doc.m_nPageStyle == 1) {
    // The double-size thumbnail beside each one (html/modern_files.h) is named from it.
    std::map<std::string, std::size_t> byThumb;
    for (std::size_t i = 0; i < doc.m_images.size(); ++i)
      if (!left.count(i)) byThumb.emplace(ComparablePath(thumbs[i]), i);
    for (std::size_t i = 0; i < doc.m_images.size(); ++i) {
      if (left.count(i)) continue;
      const PathParts parts = SplitPath(thumbs[i]);
      const auto clash = byThumb.find(
          ComparablePath(parts.m_strDrive + parts.m_strDir + parts.m_strBase + "@2x" + parts.m_strExt));
      if (clash == byThumb.end()) continue;
      *clashPath = thumbs[clash->second];
      return "The photo " + photo(clash->second) + " would get the thumbnail " + thumbs[clash->second] +
             ", which is also the double-size thumbnail of the photo " + photo(i) + advice;
    }
  }
  return "";
}

bool ConvertThumbnails(BuildJob& job) {
  CFolioweaveDoc& doc = *job.m_pDoc;
  BuildClaim claim(job);
  if (!claim.Held()) return true;
  std::unique_lock<std::mutex> lock = doc.LockForBuild();

  doc.m_pictures.clear();
  PathParts thumbDir = SplitPath(doc.m_strThumbDir);
  CreateDirectoryPath(thumbDir.m_strDrive, thumbDir.m_strDir);
  doc.ClearGroups();

  job.m_nFailedImages = 0;
  job.m_nDamagedImages = 0;
  job.m_failedFiles.clear();
  job.m_nKeptThumbnails = 0;
  if (!job.m_bPrepared) PrepareBuild(job);
  job.m_bPrepared = false;  // the next build looks again
  // Called on its own (not from BuildGallery), the pass looks at the gallery's pictures and keeps its
  // record itself.
  std::optional<SourceFiles> ownSources;
  if (!job.m_pSources) ownSources.emplace(doc, &job.m_sourceFacts);
  const SourceFiles& sources = job.m_pSources ? *job.m_pSources : *ownSources;
  std::unique_ptr<BuildOutputs> own;
  if (!job.m_pOutputs) {
    own = std::make_unique<BuildOutputs>(job);
    job.m_pOutputs = own.get();
  }
  const SavePageFn save = GuardedPageSaver(job, sources);
  ThumbnailStages stages(job, *job.m_pOutputs, sources, save);
  ParallelConvert convert(job.m_nJobs);
  if (job.m_nMemoryBudget > 0) convert.SetMemoryBudget(job.m_nMemoryBudget);
  // One job needs no estimates: it never runs two images at once.
  const std::vector<int64_t> memory = convert.Jobs() > 1 ? stages.Memory() : std::vector<int64_t>();
  const bool completed =
      convert.Run(stages, stages.Costs(), [&job] { return job.m_evCancel.TryWait(); }, memory);
  if (own) {
    own->Finish(completed ? BuildStatus::kCompleted : BuildStatus::kCancelled, false, sources);
    job.m_pOutputs = nullptr;
  }
  return completed;
}

}  // namespace fw
