#include "pipeline/convert_thumbnails.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <system_error>
#include <vector>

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

// Names and group of one entry; creates its subdirectories below the thumbnail directory.
ThumbnailTask PlanImage(CFolioweaveDoc& doc, const ImageEntry& entry, const std::string& thumbPath,
                        const std::string& subDir) {
  bool absolute = IsAbsolutePath(entry.m_strPath);
  ThumbnailTask task;
  task.m_strSourcePath = absolute ? entry.m_strPath : doc.m_strImageDir + entry.m_strPath;
  task.m_strCaption = entry.m_strCaption;
  task.m_sourceFormat = ImageFormatOf(task.m_strSourcePath);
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
    for (const ImageEntry& entry : m_doc.m_images) {
      // A missing photo keeps its name, so that the names of the others do not shift while a drive
      // is not mounted.
      Named named{NameThumbnail(m_doc, entry), "", false, false, false, ""};
      named.m_strThumbPath = names.Take(named.m_name, &named.m_bRenamed);
      named.m_bRefused = sources.Contains(named.m_strThumbPath);
      named.m_bForeign = !named.m_bRefused && m_outputs.IsForeign(named.m_strThumbPath);
      // What this build makes, or would make were the photo there, is not cleaned away.
      m_outputs.Planned(named.m_strThumbPath);
      if (NeedsPicturePages(m_doc)) m_outputs.Planned(PicturePagePath(named.m_strThumbPath));
      named.m_strSourcePath =
          IsAbsolutePath(entry.m_strPath) ? entry.m_strPath : m_doc.m_strImageDir + entry.m_strPath;
      m_names.push_back(std::move(named));
    }
  }

  // The work each image is expected to cost: its source's size on disk.
  std::vector<int64_t> Costs() const {
    std::vector<int64_t> costs;
    for (const Named& named : m_names)
      costs.push_back(static_cast<int64_t>(RegularFileSize(named.m_strSourcePath)));
    return costs;
  }

  // What each image's Work is expected to allocate, for the memory budget of the run.
  std::vector<int64_t> Memory() const {
    std::vector<int64_t> memory;
    for (const Named& named : m_names) memory.push_back(EstimateSourceMemory(named.m_strSourcePath, m_doc));
    return memory;
  }

  void Begin(int k) override {
    const ImageEntry& entry = m_doc.m_images[static_cast<std::size_t>(k)];
    const Named& named = m_names[static_cast<std::size_t>(k)];
    m_job.m_pProgress->Step();
    if (m_missing.count(static_cast<std::size_t>(k))) return;
    ThumbnailTask task = PlanImage(m_doc, entry, named.m_strThumbPath, named.m_name.m_strSubDir);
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
      // The question is asked only for a thumbnail that exists while the answer is Ask.
      OverwriteMode mode = m_mode.load();
      task.m_bWrite = mode == OverwriteMode::kAll || !ImageFileExists(task.m_strThumbPath, "") ||
                      MayOverwrite(*m_job.m_pProgress, "Overwrite " + task.m_strThumbPath + "?", mode);
      task.m_bRemakeIfChanged = !task.m_bWrite && m_job.m_bRemakeChanged;
      m_mode.store(mode);
    }
    m_tasks[static_cast<std::size_t>(k)] = std::move(task);
  }

  bool Work(int k, bool begun) override {
    const std::size_t i = static_cast<std::size_t>(k);
    if (m_missing.count(i)) return true;
    if (begun) {
      m_reads[i] = ReadSource(m_tasks[i], m_doc, m_job.m_bFast);
      return true;
    }
    // Begin's decisions foreseen from what it will see; where an answer is still to come, wait.
    const Named& named = m_names[i];
    ThumbnailTask guess;
    guess.m_strSourcePath = named.m_strSourcePath;
    guess.m_strThumbPath = named.m_strThumbPath;
    guess.m_sourceFormat = ImageFormatOf(named.m_strSourcePath);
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
      if (mode != OverwriteMode::kAll && ImageFileExists(named.m_strThumbPath, "")) {
        if (mode == OverwriteMode::kAsk) return false;
        guess.m_bWrite = false;
        guess.m_bRemakeIfChanged = m_job.m_bRemakeChanged;
      }
    }
    m_reads[i] = ReadSource(guess, m_doc, m_job.m_bFast);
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
    if (!result.m_thumbError.IsOk())
      m_job.FailWrite(task.m_strThumbPath, result.m_thumbError.m_strText);
    else if (result.m_bWritten)
      m_outputs.Wrote(task.m_strThumbPath);
    for (const auto& [path, why] : result.m_outputErrors) m_job.FailWrite(path, why);
    // The modern style's files beside the thumbnail, made or kept, are the gallery's too.
    const PictureRecord& made = result.m_record;
    if (result.m_bDecoded)
      for (const ModernOutput& output :
           PlanModernOutputs(m_doc, task.m_strThumbPath, {made.m_nThumbCx, made.m_nThumbCy},
                             {made.m_nPictureCx, made.m_nPictureCy}))
        m_outputs.Planned(output.m_strPath);
    for (const std::string& path : result.m_writtenOutputs) m_outputs.Wrote(path);
    for (const std::string& path : result.m_leftOutputs) m_outputs.Left(path);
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
  };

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
  std::atomic<OverwriteMode> m_mode{OverwriteMode::kAsk};  // written by Begin, foreseen by Work
  bool m_bRenameTold = false;
};

}  // namespace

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
  const SourceFiles sources(doc);
  // Called on its own (not from BuildGallery), the pass keeps the gallery's record itself.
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
