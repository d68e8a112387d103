#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "document/image_entry.h"

namespace fw {

// Editing an image list as the Thumbnails page and the command line do. An entry is found by its
// path text, byte for byte, and the first match counts.

// Appends an image: relative to the image directory when the file lies inside it, else the full
// path; a path text already in the list is not added again. Returns whether it added.
bool AddImage(ImageList& list, const std::string& path, const std::string& caption,
              const std::string& imageDir);

// Removes the first entry with that path; returns whether there was one.
bool RemoveImage(ImageList& list, const std::string& path);

// The batch forms, for a folder of photos or a selection of thousands: each gives exactly what the
// single call gives made for every item in turn, in time linear in the list and the items.
struct NewImage {
  std::string m_strPath;  // as for AddImage
  std::string m_strCaption;
  std::string m_strGroup;
};
// Returns how many it added; the paths (as given) that were not added because their path text was
// already in the list, or earlier in the batch, go to *skipped when it is given.
int AddImages(ImageList& list, const std::vector<NewImage>& images, const std::string& imageDir,
              std::vector<std::string>* skipped = nullptr);
// AddImages, with the added entries placed, in their order, at `position` of the list (the end for a
// position outside it), as a drop on a row inserts them there.
int InsertImages(ImageList& list, const std::vector<NewImage>& images, const std::string& imageDir,
                 int position, std::vector<std::string>* skipped = nullptr);
// Returns how many entries went.
int RemoveImages(ImageList& list, const std::vector<std::string>& paths);
// Returns how many groups changed.
int SetImagesGroup(ImageList& list, const std::vector<std::string>& paths, const std::string& group);

// The caption of the first entry with that path; "" if there is none.
std::string GetImageCaption(const ImageList& list, const std::string& path);

// Set the caption or group of the first entry with that path; true only when the text changed.
bool SetImageCaption(ImageList& list, const std::string& path, const std::string& caption);
bool SetImageGroup(ImageList& list, const std::string& path, const std::string& group);

// Re-expresses every entry for a new image directory: files inside it become relative to it, all
// others full paths, so each entry keeps naming the same file.
void RebaseImages(ImageList& list, const std::string& oldDir, const std::string& newDir);

// Moves the entries at the given indices (any order; duplicates and indices out of range are
// ignored) to form one block, in their former order, that starts at position toPosition of the
// list as it is after the move. A position past the end appends the block.
void MoveImages(ImageList& list, const std::vector<int>& indices, int toPosition);

// The drag-and-drop form: the entries at the given indices move, in their former order, as one
// block to just below the entry at dropIndex (to the top for -1; to the end when dropIndex is past
// the last entry or below -1). When the target is itself one of them it keeps its place in the
// block, which then follows the last entry before the target that does not move.
void MoveImagesBelow(ImageList& list, const std::vector<int>& indices, int dropIndex);

// The order MoveImagesBelow leaves behind, as old row indices, for a list of nRows rows; the
// reorderable list control applies it to its rows.
std::vector<int> DropOrder(int nRows, const std::vector<int>& indices, int dropIndex);

// Sorts the list by its path texts in the natural order of base/natural_order.h.
void SortImagesByName(ImageList& list);

// Sorts the list by a time per entry (times[i] belongs to list[i], as seconds or any other unit),
// earliest first; entries without a time follow all others; equal times keep the name order.
void SortImagesByTime(ImageList& list, const std::vector<std::optional<std::int64_t>>& times);

}  // namespace fw
