#include "document/image_folder.h"

#include "base/file_system.h"
#include "base/natural_order.h"
#include "base/paths.h"
#include "image/image_format.h"

namespace fw {

std::vector<std::string> ListImageFiles(const std::string& dir) {
  std::vector<std::string> names;
  for (const ImageFormatInfo& format : ImageFormats())
    for (const std::string& ext : format.m_extensions)
      for (std::string& name : ListFilesMatching(dir, ext)) names.push_back(std::move(name));
  // Names arrive grouped by extension, so one sort over the whole list is needed to interleave the
  // formats.
  SortNatural(names);
  return names;
}

std::vector<std::string> DroppedImageFiles(const std::vector<std::string>& paths) {
  std::vector<std::string> files;
  for (const std::string& path : paths) {
    if (IsDirectory(path)) {
      const std::string dir = WithTrailingSeparator(path);
      for (const std::string& name : ListImageFiles(dir)) files.push_back(dir + name);
    } else if (HasImageExtension(path)) {
      files.push_back(path);
    }
  }
  return files;
}

}  // namespace fw
