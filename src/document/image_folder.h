#pragma once

#include <string>
#include <vector>

namespace fw {

// The names of the photos directly in a folder (dir ends in a separator; a prefix without one also
// restricts the names, as ListFilesMatching does): every extension of the format table in any letter
// case, all formats together in natural name order (base/natural_order.h). Regular files only; a
// folder that cannot be listed gives none. File > New's automatic load and a folder dropped on the
// list both take this order.
std::vector<std::string> ListImageFiles(const std::string& dir);

// What a drop of files and folders from a file manager adds, in the dropped order: a folder gives its
// photos (ListImageFiles, full paths, not its subfolders'), a file with a photo's extension itself;
// anything else (a project, a text file) gives nothing.
std::vector<std::string> DroppedImageFiles(const std::vector<std::string>& paths);

}  // namespace fw
