#pragma once

#include <string>
#include <vector>

#include "pipeline/build_job.h"

namespace fw {

class CFolioweaveDoc;

// Before a build, on the thread that owns the document (BuildRunner::StartBuild does it): notes
// which photos are missing, so that the build leaves them out and says which. Nothing is removed
// from the project: a photo on a drive that is not mounted keeps its caption and group.
void PrepareBuild(BuildJob& job);

// "2 photos were not found and are left out of the gallery: PATH, PATH" ("" when none is missing).
std::string MissingPhotosMessage(const CFolioweaveDoc& doc, const std::vector<std::size_t>& missing);

// The whole build on the worker thread: the conversion pass, then (unless it was cancelled) the
// page plan and the page writers under the document lock.
BuildStatus BuildGallery(BuildJob& job);

// The worker's procedure: the build, its status in m_status, the done notice when it completed,
// then m_evDone.
int BuildThreadProc(BuildJob* job);

}  // namespace fw
