#pragma once

#include <QStringList>

namespace fw {

// The name filters of every dialog that picks a photo, from the library's format table: all image
// files first (the filter a dialog starts with), then each format's own.
QStringList ImageFileFilters();

}  // namespace fw
