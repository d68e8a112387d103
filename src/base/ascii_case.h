#pragma once

#include <string>

namespace fw {

// Lower-cases the ASCII letters only, whatever the locale: for extensions, keys and answers, which are
// ASCII words; every other byte (a UTF-8 name's included) stays as it is.
inline std::string AsciiLower(std::string text) {
  for (char& c : text)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return text;
}

}  // namespace fw
