#include "html/url_writer.h"

#include <cctype>
#include <sstream>

namespace fw {

bool IsWebAddress(const std::string& text) {
  std::size_t colon = text.find("://");
  // A one-letter scheme would be a drive ("C://photos/").
  if (colon == std::string::npos || colon < 2) return false;
  if (!std::isalpha(static_cast<unsigned char>(text[0]))) return false;
  for (std::size_t i = 1; i < colon; ++i) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    if (!std::isalnum(c) && c != '+' && c != '-' && c != '.') return false;
  }
  return true;
}

static bool NeedsEncoding(unsigned char c) {
  return c >= 0x80 || c == '"' || c == '#' || c == '%' || c == '\'' || c == '?';
}

void WriteUrl(std::ostream& out, const std::string& text) {
  static const char kHex[] = "0123456789ABCDEF";
  const bool bEncode = !IsWebAddress(text);
  for (char ch : text) {
    unsigned char c = static_cast<unsigned char>(ch);
    if (c == '\\') {
      out << '/';
    } else if (bEncode && NeedsEncoding(c)) {
      out << '%' << kHex[c >> 4] << kHex[c & 0x0F];
    } else {
      out << ch;
    }
  }
}

void WriteScriptUrl(std::ostream& out, const std::string& text) {
  std::ostringstream url;
  WriteUrl(url, text);
  for (char ch : url.str()) {
    if (ch == '%')
      out << "%25";
    else
      out << ch;
  }
}

void WriteAltText(std::ostream& out, const std::string& text) {
  for (char ch : text) {
    if (ch == '"')
      out << "&quot;";
    else
      out << ch;
  }
}

}  // namespace fw
