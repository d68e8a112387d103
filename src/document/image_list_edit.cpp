/*
 * Edits the image list in place: adding, removing, captions and groups, rebasing, reordering and
 * sorting. Added paths are first reduced to their stored form, relative to the image directory
 * where possible, and that text is the key for later lookups. Batch edits replace the linear
 * search with hash tables. Reordering works on row indices and then rebuilds the list, so pointers
 * and indices held from before an edit may no longer fit.
 */
#include "document/image_list_edit.h"

#include <algorithm>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

#include "base/natural_order.h"
#include "base/paths.h"

namespace fw {

namespace {

// The pointer refers into the vector, so it must not be kept across an insertion or removal.
ImageEntry* FindImage(ImageList& list, const std::string& path) {
  auto it = std::find_if(list.begin(), list.end(), [&](const ImageEntry& e) { return e.m_strPath == path; });
  return it == list.end() ? nullptr : &*it;
}

// path with the whole of dir stripped from its front, or nothing when dir is not all consumed.
bool StripDirectory(const std::string& path, const std::string& dir, std::string* rest) {
  std::size_t pathPos = 0;
  std::size_t basePos = 0;
  SkipCommonDirs(path, pathPos, dir, basePos);
  if (basePos != dir.size()) return false;
  *rest = path.substr(pathPos);
  return true;
}

// Valid indices, ascending, each once.
std::vector<int> CleanIndices(std::vector<int> indices, int nRows) {
  std::erase_if(indices, [&](int i) { return i < 0 || i >= nRows; });
  std::sort(indices.begin(), indices.end());
  // unique drops only neighbouring repeats, so the sort has to come first.
  indices.erase(std::unique(indices.begin(), indices.end()), indices.end());
  return indices;
}

// The path text an added image is stored under.
std::string StoredPath(const std::string& path, const std::string& imageDir) {
  std::string stored;
  if (!StripDirectory(path, imageDir, &stored)) stored = path;
  return stored;
}

// Each path text's first entry, as FindImage finds it.
std::unordered_map<std::string_view, std::size_t> FirstEntries(const ImageList& list) {
  // The keys are views of the list's own path strings: the map is valid only while no path changes
  // and no entry is added, removed or moved. emplace leaves an existing key alone, so the lowest
  // index wins for a duplicate path.
  std::unordered_map<std::string_view, std::size_t> first;
  first.reserve(list.size());
  for (std::size_t i = 0; i < list.size(); ++i) first.emplace(list[i].m_strPath, i);
  return first;
}

}  // namespace

bool AddImage(ImageList& list, const std::string& path, const std::string& caption,
              const std::string& imageDir) {
  std::string stored = StoredPath(path, imageDir);
  if (FindImage(list, stored)) return false;
  list.push_back({stored, caption, ""});
  return true;
}

int AddImages(ImageList& list, const std::vector<NewImage>& images, const std::string& imageDir,
              std::vector<std::string>* skipped) {
  std::unordered_set<std::string> known;
  known.reserve(list.size() + images.size());
  for (const ImageEntry& entry : list) known.insert(entry.m_strPath);
  int added = 0;
  for (const NewImage& image : images) {
    std::string stored = StoredPath(image.m_strPath, imageDir);
    // The insert is both the test and the record, so the set stays in step with the list as the
    // batch grows.
    if (!known.insert(stored).second) {
      if (skipped) skipped->push_back(image.m_strPath);
      continue;
    }
    list.push_back({std::move(stored), image.m_strCaption, image.m_strGroup});
    ++added;
  }
  return added;
}

int InsertImages(ImageList& list, const std::vector<NewImage>& images, const std::string& imageDir,
                 int position, std::vector<std::string>* skipped) {
  const int nBefore = static_cast<int>(list.size());
  const int added = AddImages(list, images, imageDir, skipped);
  // The new entries already stand at the end, which is right for a position outside the old rows.
  // Otherwise they are moved as a block: with 5 old rows, 2 added and position 1, rows 5 and 6
  // move to 1 and old row 1 becomes row 3.
  if (position < 0 || position >= nBefore) return added;
  std::vector<int> block(static_cast<std::size_t>(added));
  for (int i = 0; i < added; ++i) block[i] = nBefore + i;
  MoveImages(list, block, position);
  return added;
}

int RemoveImages(ImageList& list, const std::vector<std::string>& paths) {
  // Removing the first entry of a path once per mention is removing its first n entries.
  std::unordered_map<std::string_view, int> pending;
  for (const std::string& path : paths) ++pending[path];
  int removed = 0;
  // Each match uses up one mention. For paths a, a, b and a list a, b, a, a, the first three
  // entries go and the last a stays.
  std::erase_if(list, [&](const ImageEntry& entry) {
    auto it = pending.find(entry.m_strPath);
    if (it == pending.end() || it->second == 0) return false;
    --it->second;
    ++removed;
    return true;
  });
  return removed;
}

int SetImagesGroup(ImageList& list, const std::vector<std::string>& paths, const std::string& group) {
  // Only groups are written below, so the path views in this map stay valid throughout.
  const auto first = FirstEntries(list);
  int changed = 0;
  for (const std::string& path : paths) {
    auto it = first.find(path);
    if (it == first.end()) continue;
    ImageEntry& entry = list[it->second];
    // A path mentioned twice is counted once, since its group already matches the second time.
    if (entry.m_strGroup == group) continue;
    entry.m_strGroup = group;
    ++changed;
  }
  return changed;
}

bool RemoveImage(ImageList& list, const std::string& path) {
  auto it = std::find_if(list.begin(), list.end(), [&](const ImageEntry& e) { return e.m_strPath == path; });
  if (it == list.end()) return false;
  list.erase(it);
  return true;
}

std::string GetImageCaption(const ImageList& list, const std::string& path) {
  // FindImage takes a mutable list; the entry is only read here, so the cast changes nothing.
  ImageEntry* entry = FindImage(const_cast<ImageList&>(list), path);
  return entry ? entry->m_strCaption : std::string();
}

bool SetImageCaption(ImageList& list, const std::string& path, const std::string& caption) {
  ImageEntry* entry = FindImage(list, path);
  if (!entry || entry->m_strCaption == caption) return false;
  entry->m_strCaption = caption;
  return true;
}

bool SetImageGroup(ImageList& list, const std::string& path, const std::string& group) {
  ImageEntry* entry = FindImage(list, path);
  if (!entry || entry->m_strGroup == group) return false;
  entry->m_strGroup = group;
  return true;
}

void RebaseImages(ImageList& list, const std::string& oldDir, const std::string& newDir) {
  for (ImageEntry& entry : list) {
    // Directory and path are simply joined, so oldDir must end in a separator. With oldDir /p/ and
    // newDir /p/a/, the entry a/1.jpg becomes /p/a/1.jpg and is then stored as 1.jpg.
    std::string full = IsAbsolutePath(entry.m_strPath) ? entry.m_strPath : oldDir + entry.m_strPath;
    std::string rest;
    if (StripDirectory(full, newDir, &rest)) {
      entry.m_strPath = rest;
    } else {
      entry.m_strPath = full;
    }
  }
}

void MoveImages(ImageList& list, const std::vector<int>& indices, int toPosition) {
  std::vector<int> moving = CleanIndices(indices, static_cast<int>(list.size()));
  if (moving.empty()) return;
  ImageList block;
  ImageList rest;
  std::size_t next = 0;
  for (int i = 0; i < static_cast<int>(list.size()); ++i) {
    // One cursor is enough because the cleaned indices are ascending.
    if (next < moving.size() && moving[next] == i) {
      block.push_back(std::move(list[i]));
      ++next;
    } else {
      rest.push_back(std::move(list[i]));
    }
  }
  // The position counts among the entries that stay. Moving rows 1 and 3 of A B C D E to position
  // 2 leaves A C E, and inserting B D there gives A C B D E. A negative position means the top.
  std::size_t at = toPosition < 0 ? 0 : std::min<std::size_t>(toPosition, rest.size());
  rest.insert(rest.begin() + static_cast<std::ptrdiff_t>(at), std::make_move_iterator(block.begin()),
              std::make_move_iterator(block.end()));
  list = std::move(rest);
}

std::vector<int> DropOrder(int nRows, const std::vector<int>& indices, int dropIndex) {
  std::vector<int> drag = CleanIndices(indices, nRows);
  std::vector<bool> bDragged(nRows > 0 ? nRows : 0, false);
  for (int i : drag) bDragged[i] = true;
  // The row the block goes below; -1 puts it at the top. A position outside the rows appends.
  int nInsert = dropIndex + 1;
  // With 5 rows, dropIndex 3 gives 4 and is kept, while 4 and -2 both end up as 5, the append
  // position.
  if (nInsert < 0 || nInsert > nRows - 1) nInsert = nRows;
  int nAnchor = nInsert - 1;
  // A target that is dragged itself keeps its place inside the block: the block then goes below the
  // last row before it that stays.
  while (nAnchor >= 0 && bDragged[nAnchor]) --nAnchor;
  std::vector<int> order;
  order.reserve(nRows > 0 ? nRows : 0);
  if (nAnchor < 0) order.insert(order.end(), drag.begin(), drag.end());
  // The anchor is a row that stays, so the skip below cannot pass over it and the block goes in
  // exactly once. With 5 rows, dragging 1 and 3 onto 3 moves the anchor back to 2 and gives 0, 2,
  // 1, 3, 4.
  for (int r = 0; r < nRows; ++r) {
    if (bDragged[r]) continue;
    order.push_back(r);
    if (r == nAnchor) order.insert(order.end(), drag.begin(), drag.end());
  }
  return order;
}

void MoveImagesBelow(ImageList& list, const std::vector<int>& indices, int dropIndex) {
  std::vector<int> order = DropOrder(static_cast<int>(list.size()), indices, dropIndex);
  ImageList moved;
  moved.reserve(list.size());
  // The order names each old row once, so no entry is lost or doubled.
  for (int r : order) moved.push_back(list[r]);
  list = std::move(moved);
}

namespace {

// Sorts by (time or none, name key), moving each entry once.
void SortByKeys(ImageList& list, const std::vector<std::optional<std::int64_t>>* times) {
  // The defaulted comparison goes through the fields in declaration order, so that order is the
  // sort rule. False sorts before true, which puts timed entries first. The index comes last to
  // break remaining ties by former position, since std::sort is not stable by itself.
  struct Keyed {
    bool m_bNoTime;
    std::int64_t m_nTime;
    std::string m_strName;
    std::size_t m_nIndex;
    auto operator<=>(const Keyed&) const = default;
  };
  std::vector<Keyed> keyed;
  keyed.reserve(list.size());
  for (std::size_t i = 0; i < list.size(); ++i) {
    // A times vector shorter than the list leaves the entries beyond its end without a time. They
    // all get 0 as a filler, so the name decides among them.
    std::optional<std::int64_t> time = times && i < times->size() ? (*times)[i] : std::nullopt;
    keyed.push_back({!time, time.value_or(0), NaturalSortKey(list[i].m_strPath), i});
  }
  std::sort(keyed.begin(), keyed.end());
  ImageList sorted;
  sorted.reserve(list.size());
  for (const Keyed& k : keyed) sorted.push_back(std::move(list[k.m_nIndex]));
  list = std::move(sorted);
}

}  // namespace

// Without times every entry has the same flag and time, which leaves the name key to decide.
void SortImagesByName(ImageList& list) { SortByKeys(list, nullptr); }

void SortImagesByTime(ImageList& list, const std::vector<std::optional<std::int64_t>>& times) {
  SortByKeys(list, &times);
}

}  // namespace fw
