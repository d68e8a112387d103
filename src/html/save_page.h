#pragma once

#include <functional>
#include <string>

#include "html/html_page.h"

namespace fw {

// Where the page writers hand each finished page: the build supplies one that refuses to write over
// the gallery's own images and reports each file that could not be written.
using SavePageFn = std::function<void(const HtmlPage& page, const std::string& path)>;

// Saves the page and says nothing when it cannot.
inline void SavePageQuietly(const HtmlPage& page, const std::string& path) { page.Save(path); }

}  // namespace fw
