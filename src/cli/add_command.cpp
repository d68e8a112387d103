#include <iostream>

#include "base/file_lock.h"
#include "base/file_system.h"
#include "base/natural_order.h"
#include "base/paths.h"
#include "cli/commands.h"
#include "document/folioweave_doc.h"
#include "document/image_folder.h"
#include "document/image_list_edit.h"
#include "image/image_format.h"
#include "image/metadata_caption.h"

namespace fw::cli {

namespace {

struct Found {
  std::string m_strPath;   // absolute
  std::string m_strGroup;  // name of the folder it was found in
};

// A folder's images in natural name order (as File > New and a folder dropped on the list take
// them), then (with bRecursive) its subfolders' in the same order. Links to folders are not followed,
// so no loop can catch the walk.
void ListFolder(const std::string& dir, bool bRecursive, std::vector<Found>* found) {
  const std::string folder = WithTrailingSeparator(dir);
  for (const std::string& name : ListImageFiles(folder)) {
    const std::string path = folder + name;
    found->push_back({path, ParentFolderName(path)});
  }
  if (!bRecursive) return;
  std::vector<std::string> subfolders = ListSubfolders(folder);
  SortNatural(subfolders);
  for (const std::string& sub : subfolders) ListFolder(folder + sub, true, found);
}

// Every image the arguments name; false with the message printed when one is not an image file.
bool Collect(const AddOptions& options, std::vector<Found>* found) {
  for (const std::string& arg : options.m_images) {
    const std::string path = TypedAbsolutePath(arg);
    if (!PathExists(path)) {
      UsageError("add: " + arg + ": no such file");
      return false;
    }
    if (IsDirectory(path)) {
      std::size_t before = found->size();
      ListFolder(LexicallyNormal(path), options.m_bRecursive, found);
      if (found->size() == before) std::cerr << arg << " holds no " << ImageExtensionWords() << " file\n";
      continue;
    }
    if (!IsRegularFile(path)) {
      UsageError("add: " + arg + " is not a regular file");
      return false;
    }
    // The kinds the desktop's Add dialog offers.
    if (!HasImageExtension(path)) {
      UsageError("add: " + arg + " is not a " + ImageFormatWords() + " file (its name must end in " +
                 ImageExtensionWords() + ")");
      return false;
    }
    found->push_back({path, ParentFolderName(path)});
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
