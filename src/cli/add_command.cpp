#include <iostream>

#include "cli/commands.h"
#include "document/folioweave_doc.h"
#include "document/image_list_edit.h"

namespace fw::cli {

// Appends images as the Thumbnails page's Add does, and saves.
int RunAdd(const Args& args) {
  std::string file;
  std::vector<std::string> images;
  std::string caption;
  std::string group;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a == "--caption" || a == "--group") {
      if (i + 1 == args.size()) return UsageError("add: " + a + " needs a value");
      (a == "--caption" ? caption : group) = args[++i];
    } else if (!a.empty() && a[0] == '-' && a != "-") {
      return UsageError("add: unknown option " + a);
    } else if (file.empty()) {
      file = a;
    } else {
      images.push_back(a);
    }
  }
  if (file.empty() || images.empty())
    return UsageError("add: a project file and at least one image are needed");
  CFolioweaveDoc doc;
  if (!OpenProject(file, doc)) return kExitUsage;
  int added = 0;
  for (const std::string& image : images) {
    if (AddImage(doc.m_images, AbsolutePath(image), caption, doc.m_strImageDir)) {
      doc.m_images.back().m_strGroup = group;
      ++added;
    } else {
      std::cerr << image << " is already in the gallery\n";
    }
  }
  if (!SaveProject(file, doc)) return kExitUsage;
  std::cout << file << ": " << added << " added, " << doc.m_images.size() << " in all\n";
  return kExitOk;
}

}  // namespace fw::cli
