#pragma once

namespace fw {

struct BuildJob;

// The first phase of a build: one thumbnail (and picture page when needed) per image, the picture
// records and the group table. Runs on the build worker and holds the document lock throughout.
// Cancel is tested before each image; returns false when it stopped for it, true otherwise (also
// when images failed to decode).
bool ConvertThumbnails(BuildJob& job);

}  // namespace fw
