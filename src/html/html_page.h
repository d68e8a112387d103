#pragma once

#include <sstream>
#include <string>

namespace fw {

// One generated page, built in memory and written to its file in one go. Lines are written with
// "\n"; Save turns every line break into CR LF (also those inside document texts, whether typed as
// LF, CR LF or CR) and, when the page holds any byte of 0x80 or above, declares UTF-8 right after
// the <HEAD> tag, so that a browser does not take the page for windows-1252.
class HtmlPage : public std::ostringstream {
 public:
  // Call right after writing "<HEAD>": the charset declaration goes here.
  void MarkHead() { m_nHeadEnd = static_cast<std::size_t>(tellp()); }

  // The bytes that Save writes.
  std::string Finish() const;

  // Writes the page beside its file and renames it into place, so that a failure leaves the previous
  // page whole; false, with the reason in *why when given, when the page cannot be written in full.
  // With a root (the build's thumbnail folder), nothing below it is written through a link.
  bool Save(const std::string& path, std::string* why = nullptr, const std::string& root = "") const;

 private:
  std::size_t m_nHeadEnd = std::string::npos;
};

inline constexpr const char* kCharsetMeta =
    "<META HTTP-EQUIV=\"Content-Type\" CONTENT=\"text/html; charset=UTF-8\">";

}  // namespace fw
