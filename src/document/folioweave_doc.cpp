#include "document/folioweave_doc.h"

#include <algorithm>
#include <cstdint>

#include "base/file_stamp.h"
#include "base/file_system.h"
#include "base/paths.h"
#include "document/archive.h"
#include "document/image_folder.h"
#include "document/project_file.h"

namespace fw {

CFolioweaveDoc::CFolioweaveDoc() = default;

CFolioweaveDoc::~CFolioweaveDoc() = default;

void CFolioweaveDoc::ResetSettings() {
  GallerySettings defaults;
  defaults.m_strThumbDir = m_strThumbDir;
  defaults.m_strImageDir = m_strImageDir;
  defaults.m_images = std::move(m_images);
  static_cast<GallerySettings&>(*this) = std::move(defaults);
}

bool CFolioweaveDoc::BeginBuild() {
  bool expected = false;
  return m_bBuildRunning.compare_exchange_strong(expected, true);
}

bool CFolioweaveDoc::OnNewDocument(const NewGalleryChoice& choice) {
  if (IsBuildRunning()) return false;
  SetModifiedFlag(false);
  if (choice.m_bChosenDir) {
    m_strImageDir = choice.m_strChosenDir;
    m_strThumbDir = choice.m_strChosenDir + "thumbs" + kNativeSeparator;
    m_images.clear();
    if (choice.m_bAutoLoadImages) ScanImageDirectory();
  } else {
    m_strImageDir = HomeDirectory();
    m_strThumbDir = TemporaryDirectory();
    m_images.clear();
  }
  ResetSettings();
  m_bImagesMoved = 0;
  m_strKeptThumbDir.clear();
  m_pictures.clear();
  return true;
}

bool CFolioweaveDoc::IsKeptThumbDirMissing() const {
  return !m_strKeptThumbDir.empty() && m_strKeptThumbDir == m_strThumbDir && !IsDirectory(m_strThumbDir);
}

void CFolioweaveDoc::ScanImageDirectory() {
  // All formats together, in the order a person reads names in (img2 before img10, é with the e's).
  std::vector<std::string> names = ListImageFiles(m_strImageDir);
  for (std::string& name : names) m_images.push_back({std::move(name), "", ""});
}

void CFolioweaveDoc::SetImageList(const ImageList& list) { m_images = list; }

std::vector<std::size_t> CFolioweaveDoc::MissingImages() const {
  std::vector<std::size_t> missing;
  for (std::size_t i = 0; i < m_images.size(); ++i)
    if (!ImageFileExists(m_images[i].m_strPath, m_strImageDir)) missing.push_back(i);
  return missing;
}

void CFolioweaveDoc::ClearGroups() {
  m_groups.clear();
}

int CFolioweaveDoc::FindOrAddGroup(const std::string& name, bool bFirstComponent) {
  if (!m_bSeparatePages) {
    if (!m_groups.empty()) return 0;
    m_groups.push_back("");
    return 0;
  }
  std::string key = bFirstComponent ? name.substr(0, name.find_first_of("\\/")) : name;
  for (std::size_t i = 0; i < m_groups.size(); ++i) {
    if (m_groups[i] == key) return static_cast<int>(i);
  }
  m_groups.push_back(key);
  return GroupCount() - 1;
}

void CFolioweaveDoc::UpgradeGroups() {
  if (!m_bSeparatePages) return;
  ClearGroups();
  for (ImageEntry& entry : m_images) {
    if (!entry.m_strGroup.empty()) continue;
    std::string key = IsAbsolutePath(entry.m_strPath) ? "" : SplitPath(entry.m_strPath).m_strDir;
    int k = FindOrAddGroup(key, true);
    entry.m_strGroup = "Page " + std::to_string(k + 1);
  }
}

void CFolioweaveDoc::Serialize(ArchiveWriter& ar) const { StoreProject(*this, m_strProjectDir, ar); }

namespace {

// Finds a stored image again after the project may have moved. L is the directory the user
// located for an earlier image of the same load.
// `images` looks at imageDir's files, so that a large project's many photos cost only their names.
std::string LocateImage(const std::string& stored, const std::string& imageDir, const FolderLooker& images,
                        const std::string& movedImageDir, std::string& located, LoadQuestions& questions,
                        bool& foundInPlace, int& moved) {
  // As ImageFileExists: a regular file, links followed.
  if (images.LookAt(IsAbsolutePath(stored) ? stored : imageDir + stored, true).m_kind == PathFacts::Kind::kRegular) {
    foundInPlace = true;
    return stored;
  }
  moved = 1;
  if (ImageFileExists(stored, movedImageDir)) return movedImageDir + stored;
  if (ImageFileExists(stored, located)) return located + stored;
  PathParts parts = SplitPath(stored);
  std::string fileName = parts.m_strBase + parts.m_strExt;
  std::optional<std::string> chosen = questions.LocateImage(fileName);
  if (!chosen) return stored;
  PathParts where = SplitPath(*chosen);
  located = where.m_strDrive + where.m_strDir;
  return located + fileName;
}

}  // namespace

bool CFolioweaveDoc::Serialize(ArchiveReader& ar, LoadQuestions& questions, std::string* err) {
  if (IsBuildRunning()) {
    m_bImagesMoved = 0;
    return true;
  }

  // Everything, the moved flag included, changes only once the whole stream has parsed.
  ProjectFileData data;
  std::string why;
  if (!ParseProject(ar, &data, &why)) {
    *err = why;
    return false;
  }
  if (data.IsNewer()) {
    questions.VersionWarning(
        std::string("Attempting to read newer Folioweave file version.\nDownload the latest version from ") +
        kMakerAddress + "." +
        (data.m_nUnreadBytes == 0
             ? std::string()
             : "\nThe last " + std::to_string(data.m_nUnreadBytes) +
                   " bytes of the file are not understood by this version; saving the gallery here "
                   "will leave them out."));
  }

  GallerySettings& loaded = data.m_settings;
  std::string movedThumbDir = ResolveRelativePath(m_strProjectDir, data.m_strRelThumbDir);
  std::string movedImageDir = ResolveRelativePath(m_strProjectDir, data.m_strRelImageDir);
  std::string located;
  bool anyInPlace = false;
  const FolderLooker images(loaded.m_strImageDir);
  for (ImageEntry& entry : loaded.m_images) {
    entry.m_strPath = LocateImage(entry.m_strPath, loaded.m_strImageDir, images, movedImageDir, located,
                                  questions, anyInPlace, loaded.m_bImagesMoved);
  }
  std::string keptThumbDir;
  if (!anyInPlace) {
    // Builds write into the thumbnail folder, so a stored relative one may move it only within the
    // project's own folder: "../../" would reach the home folder. Pictures are only read.
    if (IsInsideFolder(movedThumbDir, m_strProjectDir))
      loaded.m_strThumbDir = movedThumbDir;
    else
      keptThumbDir = loaded.m_strThumbDir;
    loaded.m_strImageDir = movedImageDir;
  }
  for (ImageEntry& entry : loaded.m_images) {
    if (!IsAbsolutePath(entry.m_strPath)) continue;
    std::size_t pathPos = 0;
    std::size_t basePos = 0;
    SkipCommonDirs(entry.m_strPath, pathPos, loaded.m_strImageDir, basePos);
    if (basePos == loaded.m_strImageDir.size()) entry.m_strPath.erase(0, pathPos);
  }

  static_cast<GallerySettings&>(*this) = std::move(loaded);
  m_strKeptThumbDir = keptThumbDir;
  m_nFileMajor = data.m_nMajor;
  m_nFileMinor = data.m_nMinor;
  if (!data.Has(4)) UpgradeGroups();
  return true;
}

namespace {

// Drive and directory of a project file's path, made absolute so that relocation works for paths
// given relative to the working directory.
std::string ProjectDirectoryOf(const std::string& path) {
  PathParts parts = SplitPath(AbsolutePath(path));
  return parts.m_strDrive + parts.m_strDir;
}

// A project file larger than this is not one the program wrote.
constexpr std::uintmax_t kMaxProjectBytes = std::uintmax_t{1} << 30;

}  // namespace

bool CFolioweaveDoc::OnOpenDocument(const std::string& path, LoadQuestions& questions, std::string* err) {
  if (IsBuildRunning()) {
    *err = "Cannot open " + path + " while a gallery is being built.";
    return false;
  }
  std::string bytes;
  std::string why;
  ReadFileResult read = ReadWholeFile(path, kMaxProjectBytes, &bytes, &why);
  if (read == ReadFileResult::kTooLarge) why = "it is too large to be a Folioweave project file";
  if (read != ReadFileResult::kOk) {
    *err = "Cannot open project file " + path + ": " + why + ".";
    return false;
  }
  std::string previousProjectDir = m_strProjectDir;
  m_strProjectDir = ProjectDirectoryOf(path);
  ArchiveReader ar(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
  if (!Serialize(ar, questions, &why)) {
    m_strProjectDir = previousProjectDir;
    *err = why == kNotProjectReason
               ? path + " is not a Folioweave project file."
               : "Cannot read project file " + path +
                     ": it is not a Folioweave project file or it is damaged (" + why + ").";
    return false;
  }
  m_pictures.clear();
  SetModifiedFlag(false);
  return true;
}

namespace {

// A project kept elsewhere and linked in is saved where the link points; a link that points to
// anything but a project file (one planted in a downloaded folder: gallery.fwd -> ~/.bashrc, or to
// a name that does not exist yet) would have the project written into a file of someone's choosing.
bool IsLinkToAProject(const std::string& path) {
  std::string bytes;
  std::string why;
  if (ReadWholeFile(path, kMaxProjectBytes, &bytes, &why) != ReadFileResult::kOk) return false;
  ArchiveReader ar(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
  ProjectFileData data;
  return ParseProject(ar, &data, &why);
}

}  // namespace

bool CFolioweaveDoc::OnSaveDocument(const std::string& path, std::string* err) {
  if (IsSymbolicLink(path) && !IsLinkToAProject(path)) {
    *err = "Cannot save project file " + path +
           ": it is a symbolic link to something that is not a Folioweave project file.";
    return false;
  }
  if (m_applyChanges) m_applyChanges();
  std::string previousProjectDir = m_strProjectDir;
  m_strProjectDir = ProjectDirectoryOf(path);
  ArchiveWriter ar;
  Serialize(ar);
  std::string why;
  if (!WriteFileAtomically(path, ar.Bytes(), &why)) {
    m_strProjectDir = previousProjectDir;
    *err = "Cannot save project file " + path + ": " + why + ".";
    return false;
  }
  SetModifiedFlag(false);
  return true;
}

}  // namespace fw
