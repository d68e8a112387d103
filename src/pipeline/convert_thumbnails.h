#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace fw {

struct BuildJob;
class CFolioweaveDoc;

// A photo whose picture page would have the name of one of the gallery's own pages (with an empty
// thumbnail suffix, index.jpg beside the modern style's index.html): the message that names the first
// such photo and its page, with the page's path in *pagePath; "" when there is none. Photos that are
// missing (indexes in `missing`) write nothing and clash with nothing.
std::string PageClashMessage(const CFolioweaveDoc& doc, const std::vector<std::size_t>& missing,
                             std::string* pagePath);

// The first phase of a build: one thumbnail (and picture page when needed) per image, the picture
// records and the group table. Runs on the build worker and holds the document lock throughout.
// Cancel is tested before each image; returns false when it stopped for it, true otherwise (also
// when images failed to decode).
bool ConvertThumbnails(BuildJob& job);

}  // namespace fw
