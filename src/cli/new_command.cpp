#include <iostream>

#include "base/file_system.h"
#include "base/paths.h"
#include "cli/commands.h"
#include "document/folioweave_doc.h"
#include "document/setting_rules.h"
#include "image/image_format.h"

namespace fw::cli {

// File > New with DIR chosen in the Gallery Properties dialog, then saved.
int RunNew(const NewOptions& options) {
  std::string dir = options.m_strDir;
  NewGalleryChoice choice;
  if (!dir.empty()) {
    if (!IsDirectory(dir))
      return UsageError("new: " + dir + (PathExists(dir) ? " is not a folder" : ": no such folder"));
    // The folder browser hands back absolute folders; a typed relative one means the same.
    dir = WithTrailingSeparator(TypedAbsolutePath(dir));
    choice.m_bChosenDir = true;
    choice.m_strChosenDir = dir;
    choice.m_bAutoLoadImages = !options.m_bNoAutoLoad;
  }
  std::string file = options.m_strFile;
  if (file.empty()) file = dir.empty() ? "gallery.fwd" : dir + "gallery.fwd";

  if (!options.m_bForce && PathExists(TypedAbsolutePath(file))) {
    return UsageError(file + " exists; use --force to replace it");
  }
  const std::string folder = ParentPath(TypedAbsolutePath(file));
  if (!IsDirectory(folder))
    return UsageError("new: cannot save " + file + ": the folder " + folder + " does not exist");
  CFolioweaveDoc doc;
  doc.OnNewDocument(choice);
  if (!SaveProject(file, doc)) return kExitUsage;
  std::size_t n = doc.m_images.size();
  std::cout << file << ": new gallery";
  if (!choice.m_bChosenDir)
    std::cout << " with no images (folioweave-cli add " << file << " IMAGE... adds some)\n";
  else if (options.m_bNoAutoLoad)
    std::cout << " of " << dir << ", images not loaded as asked (folioweave-cli add " << file
              << " IMAGE... adds some)\n";
  else if (n == 0)
    std::cout << ": " << dir << " holds no " << ImageExtensionWords() << " file\n";
  else
    std::cout << " of " << n << " image" << (n == 1 ? "" : "s") << " from " << dir << "\n";
  return kExitOk;
}

}  // namespace fw::cli
