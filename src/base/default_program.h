#pragma once

#include <string>

namespace fw {

// Opens a file with the desktop's default program (xdg-open), without waiting for it: without a
// desktop session xdg-open runs the program itself until it is closed. The program is spawned
// directly, never through a shell, so that no file name can become a command, and it starts with
// no signal blocked whatever the caller blocks. False when xdg-open cannot be started.
// *pid, when given, receives the started xdg-open's process id for a caller that wants its outcome.
bool OpenWithDefaultProgram(const std::string& path, int* pid = nullptr);

}  // namespace fw
