#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace fw {

struct BuildJob;
class CFolioweaveDoc;
class SourceFiles;

// Two outputs of a build that would have one name, so that one is lost: a photo's picture page and
// one of the gallery's own pages (with an empty thumbnail suffix, index.jpg beside the modern style's
// index.html), or in the modern style a photo's thumbnail and another's double-size one (a.jpg's
// a@2x.jpg and a@2x.jpg's own). The message names the first such photo and the other output, with
// the clashing path in *clashPath; "" when there is none. Missing photos (indexes in `missing`)
// write nothing and clash with nothing.
std::string OutputClashMessage(const CFolioweaveDoc& doc, const std::vector<std::size_t>& missing,
                               const SourceFiles& sources, std::string* clashPath);

// The first phase of a build: one thumbnail (and picture page when needed) per image, the picture
// records and the group table. Runs on the build worker and holds the document lock throughout.
// Cancel is tested before each image; returns false when it stopped for it, true otherwise (also
// when images failed to decode).
bool ConvertThumbnails(BuildJob& job);

}  // namespace fw
