#include <iostream>

#include "base/file_system.h"
#include "base/paths.h"
#include "cli/commands.h"
#include "document/folioweave_doc.h"

namespace fw::cli {

// File > New with DIR chosen in the Gallery Properties dialog, then saved.
int RunNew(const Args& args) {
  std::string dir;
  std::string file;
  bool autoLoad = true;
  bool force = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a == "-o") {
      if (++i == args.size()) return UsageError("-o needs a file name");
      file = args[i];
    } else if (a == "--no-auto-load") {
      autoLoad = false;
    } else if (a == "--force") {
      force = true;
    } else if (!a.empty() && a[0] == '-') {
      return UsageError("new: unknown option " + a);
    } else if (dir.empty()) {
      dir = a;
    } else {
      return UsageError("new: only one directory may be given");
    }
  }

  NewGalleryChoice choice;
  if (!dir.empty()) {
    // The folder browser hands back absolute folders; a typed relative one means the same.
    dir = AbsolutePath(dir);
    if (!IsSeparator(dir.back())) dir += kNativeSeparator;
    choice.m_bChosenDir = true;
    choice.m_strChosenDir = dir;
    choice.m_bAutoLoadImages = autoLoad;
  }
  if (file.empty()) file = dir.empty() ? "gallery.fwd" : dir + "gallery.fwd";

  if (!force && PathExists(AbsolutePath(file))) {
    return UsageError(file + " exists; use --force to replace it");
  }
  CFolioweaveDoc doc;
  doc.OnNewDocument(choice);
  std::string err;
  if (!doc.OnSaveDocument(AbsolutePath(file), &err)) {
    std::cerr << err << "\n";
    return kExitUsage;
  }
  std::cout << file << ": " << doc.m_images.size() << " image" << (doc.m_images.size() == 1 ? "" : "s")
            << "\n";
  return kExitOk;
}

}  // namespace fw::cli
