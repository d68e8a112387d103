#pragma once

namespace fw {

struct BuildJob;

// The whole build on the worker thread: the conversion pass, then (unless it was cancelled) the
// page plan and the page writers under the document lock. False when cancelled.
bool BuildGallery(BuildJob& job);

// The worker's procedure: the build, the done notice when it completed, then m_evDone.
int BuildThreadProc(BuildJob* job);

}  // namespace fw
