#include "pipeline/convert_thumbnails.h"

#include <algorithm>

#include "base/file_system.h"
#include "base/paths.h"
#include "document/folioweave_doc.h"
#include "html/page_names.h"
#include "pipeline/build_job.h"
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

// Names and group of one entry; creates its subdirectories below the thumbnail directory.
ThumbnailTask PlanImage(CFolioweaveDoc& doc, const ImageEntry& entry) {
  PathParts parts = SplitPath(entry.m_strPath);
  bool absolute = IsAbsolutePath(entry.m_strPath);
  ThumbnailTask task;
  task.m_strSourcePath = absolute ? entry.m_strPath : doc.m_strImageDir + entry.m_strPath;
  task.m_strCaption = entry.m_strCaption;
  task.m_sourceFormat = ImageFormatOf(entry.m_strPath);
  std::string subDir = absolute || ClimbsOut(parts.m_strDir) ? "" : parts.m_strDir;
  std::string suffix = doc.m_strThumbSuffix;
  const char* ext = ThumbnailFormatOf(doc) == ImageFormat::kJpeg ? ".jpg" : ".bmp";
  if (ClimbsOut(subDir + parts.m_strBase + suffix + ext)) {
    subDir.clear();
    std::replace_if(suffix.begin(), suffix.end(), IsSeparator, '_');
  }
  task.m_strThumbPath = doc.m_strThumbDir + subDir + parts.m_strBase + suffix + ext;

  PictureRecord& record = task.m_record;
  record.m_strPicturePath = task.m_strSourcePath;
  record.m_nGroup = doc.FindOrAddGroup(entry.m_strGroup, false);
  if (!subDir.empty()) CreateDirectoryPath(doc.m_strThumbDir, subDir);
  record.m_strThumbRel = RelativeTail(task.m_strThumbPath, doc.m_strThumbDir).m_strTail;
  record.m_strPageRel = RelativeTail(PicturePagePath(task.m_strThumbPath), doc.m_strThumbDir).m_strTail;
  return task;
}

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
  if (doc.IsBuildRunning()) return true;
  DocumentLockGuard lock(*doc.m_pLock);

  doc.m_pictures.clear();
  PathParts thumbDir = SplitPath(doc.m_strThumbDir);
  CreateDirectoryPath(thumbDir.m_strDrive, thumbDir.m_strDir);
  doc.ClearGroups();

  job.m_nFailedImages = 0;
  OverwriteMode mode = OverwriteMode::kAsk;
  for (const ImageEntry& entry : doc.m_images) {
    if (job.m_evCancel.TryWait()) return false;
    job.m_pProgress->Step();
    ThumbnailTask task = PlanImage(doc, entry);
    task.m_bWrite = ShouldWrite(task.m_strThumbPath, mode, *job.m_pProgress);
    ThumbnailResult result = ConvertImage(task, doc);
    if (!result.m_bDecoded) {
      job.m_pProgress->ShowError("Cannot open image file " + task.m_strSourcePath);
      ++job.m_nFailedImages;
    }
    doc.m_pictures.push_back(std::move(result.m_record));
  }
  return true;
}

}  // namespace fw
