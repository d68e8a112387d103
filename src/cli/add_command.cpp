#include <algorithm>
#include <filesystem>
#include <iostream>

#include "base/file_lock.h"
#include "base/file_system.h"
#include "cli/commands.h"
#include "document/folioweave_doc.h"
#include "document/image_list_edit.h"
#include "image/image_format.h"
#include "image/metadata_caption.h"

namespace fw::cli {

namespace {

namespace fs = std::filesystem;

struct Found {
  std::string m_strPath;   // absolute
  std::string m_strGroup;  // name of the folder it was found in
};

std::string FolderName(const fs::path& file) { return file.parent_path().filename().string(); }

// A folder's images in name order, then (with bRecursive) its subfolders' in name order. Links to
// folders are not followed, so no loop can catch the walk.
void ListFolder(const fs::path& dir, bool bRecursive, std::vector<Found>* found) {
  std::vector<fs::path> files;
  std::vector<fs::path> dirs;
  std::error_code ec;
  for (const fs::directory_entry& entry : fs::directory_iterator(dir, ec)) {
    std::error_code kind;
    if (entry.is_symlink(kind) ? false : entry.is_directory(kind)) {
      dirs.push_back(entry.path());
    } else if (entry.is_regular_file(kind) && HasImageExtension(entry.path().string())) {
      files.push_back(entry.path());
    }
  }
  std::sort(files.begin(), files.end());
  std::sort(dirs.begin(), dirs.end());
  for (const fs::path& file : files) found->push_back({file.string(), FolderName(file)});
  if (!bRecursive) return;
  for (const fs::path& sub : dirs) ListFolder(sub, true, found);
}

// Every image the arguments name; false with the message printed when one is not an image file.
bool Collect(const AddOptions& options, std::vector<Found>* found) {
  for (const std::string& arg : options.m_images) {
    fs::path path(TypedAbsolutePath(arg));
    std::error_code ec;
    fs::file_status status = fs::status(path, ec);
    if (!fs::exists(status)) {
      UsageError("add: " + arg + ": no such file");
      return false;
    }
    if (fs::is_directory(status)) {
      std::size_t before = found->size();
      ListFolder(path.lexically_normal(), options.m_bRecursive, found);
      if (found->size() == before) std::cerr << arg << " holds no " << ImageExtensionWords() << " file\n";
      continue;
    }
    if (!fs::is_regular_file(status)) {
      UsageError("add: " + arg + " is not a regular file");
      return false;
    }
    // The kinds the desktop's Add dialog offers.
    if (!HasImageExtension(path.string())) {
      UsageError("add: " + arg + " is not a " + ImageFormatWords() + " file (its name must end in " +
                 ImageExtensionWords() + ")");
      return false;
    }
    found->push_back({path.string(), FolderName(path)});
  }
  return true;
}

}  // namespace

// Appends images as the Thumbnails page's Add does, and saves.
int RunAdd(const AddOptions& options) {
  std::vector<Found> found;
  if (!Collect(options, &found)) return kExitUsage;
  CFolioweaveDoc doc;
  FileLock lock;
  if (!OpenProjectToChange(options.m_strFile, doc, lock)) return kExitUsage;
  CaptionSource captionFrom = CaptionSource::kNone;
  ParseCaptionSource(options.m_strCaptionFrom, &captionFrom);  // main allows only the four words
  std::vector<NewImage> images;
  images.reserve(found.size());
  for (const Found& image : found) {
    // A caption the person typed always wins over the photo's own.
    std::string caption = options.m_strCaption;
    if (caption.empty()) caption = ReadMetadataCaption(image.m_strPath, captionFrom);
    images.push_back(
        {image.m_strPath, caption, options.m_bGroupByFolder ? image.m_strGroup : options.m_strGroup});
  }
  std::vector<std::string> known;
  const int added = AddImages(doc.m_images, images, doc.m_strImageDir, &known);
  for (const std::string& path : known) std::cerr << path << " is already in the gallery\n";
  if (!SaveProject(options.m_strFile, doc)) return kExitUsage;
  std::cout << options.m_strFile << ": " << added << " added, " << doc.m_images.size() << " in all\n";
  return kExitOk;
}

}  // namespace fw::cli
