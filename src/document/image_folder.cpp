#include "document/image_folder.h"

#include "base/file_system.h"
#include "base/natural_order.h"
#include "image/image_format.h"

namespace fw {

std::vector<std::string> ListImageFiles(const std::string& dir) {
  std::vector<std::string> names;
  for (const ImageFormatInfo& format : ImageFormats())
    for (const std::string& ext : format.m_extensions)
      for (std::string& name : ListFilesMatching(dir, ext)) names.push_back(std::move(name));
  SortNatural(names);
  return names;
}

}  // namespace fw
