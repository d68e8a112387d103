/*
 * Edits a saved gallery's image list from the command line. Each command opens the project through
 * OpenProjectToChange, turns the typed images into list indices with FindImages, changes the list
 * in memory and saves it. Nothing is written until every argument has been resolved, so one wrong
 * name leaves the project file as it was. Failures return kExitUsage.
 */
#include <algorithm>
#include <cctype>
#include <iostream>
#include <string_view>
#include <unordered_map>

#include "base/file_lock.h"
#include "cli/commands.h"
#include "document/folioweave_doc.h"
#include "document/image_list_edit.h"

namespace fw::cli {

namespace {

// Each IMAGE as the path `show` prints, or else as a 1-based position; false with the message
// printed when one names no image.
bool FindImages(const ImageList& list, const Args& images, std::vector<int>* indices) {
  // Each path text's first entry, looked up once per argument rather than searched for.
  std::unordered_map<std::string_view, int> first;
  first.reserve(list.size());
  // emplace keeps the earlier entry when two share a path. The keys view the list's own strings,
  // so the list must not change while the map is in use.
  for (std::size_t i = 0; i < list.size(); ++i) first.emplace(list[i].m_strPath, static_cast<int>(i));
  for (const std::string& image : images) {
    // A path match wins over a number: an image stored as "12" is found by that text before
    // position 12 is tried.
    if (auto it = first.find(image); it != first.end()) {
      indices->push_back(it->second);
      continue;
    }
    // At most nine digits, so the largest value is 999999999, which fits an int and stoi cannot
    // throw. A longer run of digits is reported as an unknown path.
    bool digits = !image.empty() && image.size() < 10 &&
                  std::all_of(image.begin(), image.end(), [](unsigned char c) { return std::isdigit(c); });
    int position = digits ? std::stoi(image) : 0;
    if (position >= 1 && position <= static_cast<int>(list.size())) {
      // Position 3 becomes index 2. The indices keep the order of the arguments, and an image
      // named twice appears twice.
      indices->push_back(position - 1);
      continue;
    }
    if (digits) {
      UsageError("there is no image " + image + "; the gallery has " + std::to_string(list.size()));
    } else {
      UsageError("no image \"" + image + "\" in the gallery (show lists them by path and number)");
    }
    return false;
  }
  return true;
}

// The paths of the entries, taken before any of them changes, as the Thumbnails page takes the rows'
// texts.
std::vector<std::string> PathsOf(const ImageList& list, const std::vector<int>& indices) {
  std::vector<std::string> paths;
  for (int i : indices) paths.push_back(list[i].m_strPath);
  return paths;
}

const char* Plural(std::size_t n) { return n == 1 ? "" : "s"; }

}  // namespace

int RunCaption(const std::string& file, const std::string& image, const std::string& text) {
  CFolioweaveDoc doc;
  FileLock lock;
  if (!OpenProjectToChange(file, doc, lock)) return kExitUsage;
  std::vector<int> indices;
  if (!FindImages(doc.m_images, {image}, &indices)) return kExitUsage;
  // One argument that resolves gives exactly one index. The path is copied because it is still
  // printed after the edit and the save.
  std::string path = doc.m_images[indices[0]].m_strPath;
  SetImageCaption(doc.m_images, path, text);
  if (!SaveProject(file, doc)) return kExitUsage;
  std::cout << file << ": " << path << (text.empty() ? " has no caption\n" : " captioned\n");
  return kExitOk;
}

int RunGroup(const std::string& file, const std::string& name, const Args& images) {
  CFolioweaveDoc doc;
  FileLock lock;
  if (!OpenProjectToChange(file, doc, lock)) return kExitUsage;
  std::vector<int> indices;
  if (!FindImages(doc.m_images, images, &indices)) return kExitUsage;
  std::vector<std::string> paths = PathsOf(doc.m_images, indices);
  SetImagesGroup(doc.m_images, paths, name);
  if (!SaveProject(file, doc)) return kExitUsage;
  std::cout << file << ": " << paths.size() << " image" << Plural(paths.size())
            << (name.empty() ? " taken out of their group" : " in group " + name) << "\n";
  if (!name.empty() && !doc.m_bSeparatePages)
    std::cout << "Groups get pages of their own with: folioweave-cli set " << file
              << " m_bSeparatePages=on\n";
  return kExitOk;
}

int RunRemove(const std::string& file, const Args& images) {
  CFolioweaveDoc doc;
  FileLock lock;
  if (!OpenProjectToChange(file, doc, lock)) return kExitUsage;
  std::vector<int> indices;
  if (!FindImages(doc.m_images, images, &indices)) return kExitUsage;
  // PathsOf has copied the texts before RemoveImages starts, so taking entries out cannot alter
  // what it looks for.
  const int removed = RemoveImages(doc.m_images, PathsOf(doc.m_images, indices));
  if (!SaveProject(file, doc)) return kExitUsage;
  std::cout << file << ": " << removed << " removed, " << doc.m_images.size() << " in all\n";
  return kExitOk;
}

int RunMove(const std::string& file, const Args& images, int toPosition) {
  // Refused before the project is locked or opened. A position past the end is passed on to
  // MoveImages.
  if (toPosition < 1) return UsageError("move: --to takes a position from 1 on");
  CFolioweaveDoc doc;
  FileLock lock;
  if (!OpenProjectToChange(file, doc, lock)) return kExitUsage;
  std::vector<int> indices;
  if (!FindImages(doc.m_images, images, &indices)) return kExitUsage;
  // Typed positions start at 1 and indices at 0: --to 3 passes 2.
  MoveImages(doc.m_images, indices, toPosition - 1);
  if (!SaveProject(file, doc)) return kExitUsage;
  std::cout << file << ": moved\n";
  return kExitOk;
}

}  // namespace fw::cli
