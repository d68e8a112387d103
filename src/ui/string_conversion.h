#pragma once

#include <QString>
#include <string>

namespace fw {

// The library speaks UTF-8 std::string, Qt speaks QString; these are the one way across.
inline QString Q(const std::string& s) { return QString::fromStdString(s); }
inline std::string S(const QString& s) { return s.toStdString(); }

}  // namespace fw
