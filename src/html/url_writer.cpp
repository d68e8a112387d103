#include "html/url_writer.h"

#include <cctype>
#include <sstream>

#include "base/file_system.h"
#include "base/paths.h"

namespace fw {

bool IsWebAddress(const std::string& text) {
  std::size_t colon = text.find("://");
  // A one-letter scheme would be a drive ("C://photos/").
  if (colon == std::string::npos || colon < 2) return false;
  // The colon is at index 2 or later here, so text[0] exists.
  if (!std::isalpha(static_cast<unsigned char>(text[0]))) return false;
  for (std::size_t i = 1; i < colon; ++i) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    if (!std::isalnum(c) && c != '+' && c != '-' && c != '.') return false;
  }
  return true;
}

// A browser drops a tab or line break anywhere in a URL, so control bytes are encoded as well.
static bool NeedsEncoding(unsigned char c) {
  return c >= 0x80 || c < 0x20 || c == 0x7F || c == '"' || c == '#' || c == '%' || c == '&' || c == '\'' ||
         c == '<' || c == '>' || c == '?';
}

// A relative path whose first piece holds a ":" would be read by a browser as a scheme ("http:/" as
// a folder): "./" keeps it a path. A drive ("C:") is left as it is.
static bool NeedsDotSlash(const std::string& text) {
  const std::size_t end = text.find_first_of("\\/");
  const std::size_t colon = text.find(':');
  // Without a separator, end is npos and the whole text is the first piece: "notes:1.jpg" is
  // written as "./notes:1.jpg".
  if (colon == std::string::npos || colon >= end) return false;
  return !(colon == 1 && std::isalpha(static_cast<unsigned char>(text[0])));
}

// A browser also trims spaces around an attribute's URL: a name that starts or ends with one keeps it
// as %20 (bEdgeSpaces, for names from files; a person's typed reference is trimmed as it always was).
static void WriteEncoded(std::ostream& out, const std::string& text, bool bEncode,
                         bool bBackslashInNames = false, bool bEdgeSpaces = false) {
  static const char kHex[] = "0123456789ABCDEF";
  if (bEncode && NeedsDotSlash(text)) out << "./";
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char ch = text[i];
    unsigned char c = static_cast<unsigned char>(ch);
    if (c == ' ' && bEdgeSpaces && (i == 0 || i + 1 == text.size())) {
      out << "%20";
    } else if (c == '\\' && bBackslashInNames) {
      out << "%5C";
    } else if (c == '\\') {
      out << '/';
    } else if (bEncode && NeedsEncoding(c)) {
      out << '%' << kHex[c >> 4] << kHex[c & 0x0F];
    } else {
      out << ch;
    }
  }
}

void WriteUrl(std::ostream& out, const std::string& text) { WriteEncoded(out, text, true, false, true); }

void WriteSrcsetUrl(std::ostream& out, const std::string& text) {
  std::ostringstream url;
  WriteUrl(url, text);
  for (char ch : url.str()) {
    if (ch == ' ')
      out << "%20";
    else if (ch == ',')
      out << "%2C";
    else
      out << ch;
  }
}

void WritePictureUrl(std::ostream& out, const std::string& picture, const std::string& folder) {
  const std::string slashed = SlashedPath(picture);
  if (slashed.find('\\') == std::string::npos) return WriteUrl(out, MakeRelativePath(picture, folder));
  WriteEncoded(out, MakeRelativePath(slashed, SlashedPath(folder)), true, true, true);
}

void WriteTypedUrl(std::ostream& out, const std::string& text) {
  WriteEncoded(out, text, !IsWebAddress(text));
}

std::string NameAsText(const std::string& name) {
  std::string text;
  text.reserve(name.size());
  for (char ch : name) {
    if (ch == '<')
      text += "&lt;";
    else if (ch == '>')
      text += "&gt;";
    else if (ch == '&')
      text += "&amp;";
    else
      text += ch;
  }
  return text;
}

void WriteScriptUrl(std::ostream& out, const std::string& text) {
  // The finished URL is collected first so that the second pass sees the percent signs of the
  // first: "#" becomes "%23" and then "%2523".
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
    else if (ch == '&')
      out << "&amp;";
    else
      out << ch;
  }
}

}  // namespace fw
