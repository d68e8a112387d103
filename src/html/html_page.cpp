/*
 * Turns the buffered page into its final bytes and writes them in one call, either directly by
 * path or below a given root.
 */
#include "html/html_page.h"

#include <algorithm>

#include "base/file_system.h"

namespace fw {

static bool HasHighBytes(const std::string& text) {
  return std::any_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) >= 0x80; });
}

static std::string ToCrLf(const std::string& text) {
  std::string result;
  result.reserve(text.size() + text.size() / 16);
  for (std::size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c == '\r' || c == '\n') {
      result += "\r\n";
      // Skipping the LF makes a CR LF pair one break, while LF followed by CR still counts as two.
      if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
    } else {
      result += c;
    }
  }
  return result;
}

std::string HtmlPage::Finish() const {
  std::string text = str();
  // The marked offset counts bytes before line breaks grow, so the insertion must precede ToCrLf.
  // A page never marked keeps npos and gets no declaration.
  if (m_nHeadEnd != std::string::npos && m_nHeadEnd <= text.size() && HasHighBytes(text))
    text.insert(m_nHeadEnd, std::string(kCharsetMeta) + "\n");
  return ToCrLf(text);
}

bool HtmlPage::Save(const std::string& path, std::string* why, const std::string& root) const {
  std::string reason;
  const bool ok = root.empty() ? WriteFileAtomically(path, Finish(), &reason, WriteSync::kNoSync)
                               : WriteFileBelow(root, path, Finish(), &reason);
  if (ok) return true;
  if (why) *why = reason;
  return false;
}

}  // namespace fw
