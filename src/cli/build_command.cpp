#include "cli/commands.h"

namespace fw::cli {

int RunBuild(const Args&) { return UsageError("build: not available yet"); }

}  // namespace fw::cli
