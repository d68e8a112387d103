#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "document/gallery_settings.h"
#include "document/load_questions.h"
#include "document/new_gallery_choice.h"
#include "document/picture_record.h"

namespace fw {

class ArchiveReader;
class ArchiveWriter;

// Where the version warning sends the user for a newer program.
inline constexpr const char* kMakerAddress = "https://folioweave.org/";

// The gallery document: the saved settings and image list (GallerySettings), and what exists only
// for a build (picture records, group table) with the lock that guards them.
//
// Threads: the UI thread owns the document; the build worker reads it and writes m_pictures and
// m_groups while it holds the build lock. The UI thread never waits for the lock: it asks
// IsBuildRunning() and then leaves the document alone.
class CFolioweaveDoc : public GallerySettings {
 public:
  CFolioweaveDoc();
  ~CFolioweaveDoc();
  CFolioweaveDoc(const CFolioweaveDoc&) = delete;
  CFolioweaveDoc& operator=(const CFolioweaveDoc&) = delete;

  // Reinitialises the gallery from File > New's choice; false while a build runs.
  bool OnNewDocument(const NewGalleryChoice& choice = {});

  // Loads a project file. On failure the gallery is left exactly as it was and *err names the file.
  bool OnOpenDocument(const std::string& path, LoadQuestions& questions, std::string* err);
  // Saves through a temporary file beside the target, so a failed save keeps the old file.
  bool OnSaveDocument(const std::string& path, std::string* err);

  // Storing and loading the project byte stream; m_strProjectDir must be set first.
  void Serialize(ArchiveWriter& ar) const;
  bool Serialize(ArchiveReader& ar, LoadQuestions& questions, std::string* err);

  // Files before 1.4 grouped separate pages by the first directory below the image directory.
  void UpgradeGroups();

  bool CanCloseFrame() const { return !IsBuildRunning(); }
  void SetModifiedFlag(bool bModified = true) { m_bModified = bModified; }
  bool IsModified() const { return m_bModified; }

  // True from the moment a build is started until after its worker's last act, without a gap between
  // the conversion and the pages.
  bool IsBuildRunning() const { return m_bBuildRunning.load(); }
  // Claims the document for one build; false when a build runs already. The claimer calls EndBuild.
  bool BeginBuild();
  void EndBuild() { m_bBuildRunning.store(false); }
  // Held by the build worker while it writes the picture records and the group table.
  [[nodiscard]] std::unique_lock<std::mutex> LockForBuild() { return std::unique_lock<std::mutex>(m_lock); }
  void SetImageList(const ImageList& list);
  // The entries whose files are not there (by index, in list order); the list is left as it is.
  std::vector<std::size_t> MissingImages() const;
  void ClearGroups();
  int FindOrAddGroup(const std::string& name, bool bFirstComponent);

  // Resets every setting of GallerySettings except the directories and the image list.
  void ResetSettings();
  // Fills the image list from the image directory: its photos of every format in natural name order
  // (ListImageFiles); extensions match in any letter case.
  void ScanImageDirectory();

  std::string m_strProjectDir;  // directory of the project file, set before every load and save
  // The stored thumbnail folder a moved project kept because the one beside the project lay outside
  // the project's folder; empty when none was kept.
  std::string m_strKeptThumbDir;
  // That kept folder is the thumbnail folder and does not exist: a build then makes nothing, since a
  // stranger's project chose the place.
  bool IsKeptThumbDirMissing() const;
  int m_nFileMajor = 1;         // version of the last file loaded
  int m_nFileMinor = 4;

  PictureList m_pictures;
  GroupTable m_groups;
  int GroupCount() const { return static_cast<int>(m_groups.size()); }

  // Set by a view so that saving applies edits still pending in its pages.
  std::function<void()> m_applyChanges;

 private:
  bool m_bModified = false;
  std::atomic<bool> m_bBuildRunning{false};
  std::mutex m_lock;
};

}  // namespace fw
