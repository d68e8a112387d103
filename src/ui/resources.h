#pragma once

namespace fw {

// Makes the program's pictures (icon, splash) reachable under ":/": the resource file is linked
// into a static library, whose registration would otherwise be dropped by the linker.
void InitResources();

}  // namespace fw
