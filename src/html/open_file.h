#pragma once

#include <functional>
#include <string>

namespace fw {

// Opens a file with the desktop's default program; the front ends provide it. The path is as the
// program spells it; base/default_program.h hands such a path to the desktop.
using OpenFileFn = std::function<void(const std::string& path)>;

}  // namespace fw
