#pragma once

#include <string>

#include "document/gallery_settings.h"
#include "document/image_entry.h"
#include "document/image_list_edit.h"

namespace fw {

class CFolioweaveDoc;

// What a page of the gallery sheet reaches through the view: the document, the working copy of the
// image list and the sheet's protocol. CFolioweaveView implements it; GUI tests fake it.
//
// Threads: the UI thread only.
class PageHost {
 public:
  virtual ~PageHost() = default;

  virtual CFolioweaveDoc& Document() = 0;
  // The working copy of the image list (the view's m_workList); Apply copies it into the document.
  virtual ImageList& WorkList() = 0;

  virtual void MarkModified() = 0;
  // False when nothing was applied: a build runs, or a field holds a value its rule does not allow
  // (the page then says so and keeps the focus there).
  virtual bool ApplyChanges() = 0;
  virtual void DiscardChanges() = 0;
  virtual void OnGenerate() = 0;
  virtual void OnViewGallery() = 0;

  // Some page holds an edit that has not been applied.
  virtual bool IsSheetModified() const = 0;
  // A build runs (the view's progress dialog exists).
  virtual bool IsBuildInProgress() const = 0;
  // Generate and View apply pending edits themselves (a preference), so they need no Apply first.
  virtual bool BuildAppliesEdits() const { return false; }

  // The Thumbnails page rebuilds its rows from WorkList().
  virtual void RefreshImageList() = 0;

  // The settings as the pages show them, which Apply would store (without the image list).
  virtual GallerySettings PageSettings() = 0;
  // The pages show these settings, the Thumbnails page with the working list; the sheet is modified
  // when the pages or the working list differ from the document.
  virtual void ShowPageSettings(const GallerySettings& settings) = 0;

  // The list operations on WorkList(). None marks the sheet modified or refreshes the list.
  bool AddImage(const std::string& path, const std::string& caption, const std::string& imageDir) {
    return fw::AddImage(WorkList(), path, caption, imageDir);
  }
  void RemoveImage(const std::string& path) { fw::RemoveImage(WorkList(), path); }
  std::string GetImageCaption(const std::string& path) { return fw::GetImageCaption(WorkList(), path); }
  bool SetImageCaption(const std::string& path, const std::string& caption) {
    return fw::SetImageCaption(WorkList(), path, caption);
  }
  bool SetImageGroup(const std::string& path, const std::string& group) {
    return fw::SetImageGroup(WorkList(), path, group);
  }
  void ReplaceImages(const ImageList& list) { WorkList() = list; }
  void RebaseImages(const std::string& oldDir, const std::string& newDir) {
    fw::RebaseImages(WorkList(), oldDir, newDir);
    RefreshImageList();
  }
};

}  // namespace fw
