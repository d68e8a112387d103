#include "pipeline/convert_thumbnails.h"

#include <algorithm>
#include <set>

#include "base/file_system.h"
#include "base/paths.h"
#include "document/folioweave_doc.h"
#include "html/page_names.h"
#include "pipeline/build_claim.h"
#include "pipeline/build_job.h"
#include "pipeline/source_files.h"
#include "pipeline/thumbnail_task.h"

namespace fw {

namespace {

enum class OverwriteMode { kAsk, kAll, kNone };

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
  task.m_sourceFormat = ImageFormatOf(entry.m_strPath);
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
    *bRenamed = !m_taken.insert(ComparablePath(path)).second;
    if (!*bRenamed) return path;
    for (int n = 2;; ++n) {
      path = name.NumberedPath(m_doc, n);
      const std::string key = ComparablePath(path);
      if (m_reserved.count(key) || m_taken.count(key) || m_sources.Contains(path) ||
          m_sources.Contains(PicturePagePath(path)))
        continue;
      m_taken.insert(key);
      return path;
    }
  }

 private:
  const CFolioweaveDoc& m_doc;
  const SourceFiles& m_sources;
  std::set<std::string> m_reserved;  // every entry's own name
  std::set<std::string> m_taken;     // the names given so far
};

// The overwrite question, asked only for thumbnails that exist while the answer is Ask.
bool ShouldWrite(const std::string& thumbPath, OverwriteMode& mode, BuildHost& host) {
  if (mode == OverwriteMode::kAll) return true;
  if (!ImageFileExists(thumbPath, "")) return true;
  if (mode == OverwriteMode::kNone) return false;
  switch (host.AskOverwrite("Warning", "Overwrite " + thumbPath + "?")) {
    case kOverwriteYes:
      return true;
    case kOverwriteYesToAll:
      mode = OverwriteMode::kAll;
      return true;
    case kOverwriteNoToAll:
      mode = OverwriteMode::kNone;
      return false;
    default:
      return false;
  }
}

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
  job.m_failedFiles.clear();
  const SourceFiles sources(doc);
  const SavePageFn save = GuardedPageSaver(job, sources);
  ThumbnailNames names(doc, sources);
  bool bRenameTold = false;
  job.m_nKeptThumbnails = 0;
  OverwriteMode mode = OverwriteMode::kAsk;
  for (const ImageEntry& entry : doc.m_images) {
    if (job.m_evCancel.TryWait()) return false;
    job.m_pProgress->Step();
    const ThumbnailName name = NameThumbnail(doc, entry);
    bool bRenamed = false;
    ThumbnailTask task = PlanImage(doc, entry, names.Take(name, &bRenamed), name.m_strSubDir);
    if (bRenamed && !bRenameTold) {
      job.m_pProgress->ShowError("Images share the thumbnail " + name.Path(doc) +
                                 "; each later one gets a numbered name, such as " + task.m_strThumbPath);
      bRenameTold = true;
    }
    if (sources.Contains(task.m_strThumbPath)) {
      job.FailWrite(task.m_strThumbPath, kIsGalleryImage);
      task.m_bWrite = false;
      task.m_bRefused = true;
    } else {
      task.m_bWrite = ShouldWrite(task.m_strThumbPath, mode, *job.m_pProgress);
      task.m_bRemakeIfChanged = !task.m_bWrite && job.m_bRemakeChanged;
    }
    ThumbnailResult result = ConvertImage(task, doc, save);
    if (result.m_bKept) ++job.m_nKeptThumbnails;
    if (!result.m_bDecoded) {
      job.m_pProgress->ShowError("Cannot open image file " + task.m_strSourcePath);
      ++job.m_nFailedImages;
    } else if (!result.m_thumbError.IsOk()) {
      job.FailWrite(task.m_strThumbPath, result.m_thumbError.m_strText);
    }
    doc.m_pictures.push_back(std::move(result.m_record));
  }
  return true;
}

}  // namespace fw
