#pragma once

#include <iosfwd>
#include <streambuf>

namespace fw::cli {

// Everything the command line prints goes through here: a project's texts and file names come from
// anyone, and the terminal would obey the control sequences in them (clear the screen, set the
// title, write the clipboard, move the cursor back over a line). Each control character is printed
// visibly instead: C0 but line feed and tab, and DEL, as \xHH; a C1 control written in UTF-8 as
// \u00HH; a byte that is not part of UTF-8 (which an 8-bit terminal would take for C1) as \xHH.
// Line feeds and tabs inside a field are the caller's to show (show prints them as \n and \t).
//
// While the guard lives, std::cout and std::cerr escape; RawOutput and RawErrors write what they are
// given (the JSON of show --json, already escaped, and the progress bar's own controls). The guard
// restores both streams and writes out what it holds when it ends. Writes may come from the build
// worker and the main thread at once.
class TerminalStreams {
 public:
  TerminalStreams();
  ~TerminalStreams();
  TerminalStreams(const TerminalStreams&) = delete;
  TerminalStreams& operator=(const TerminalStreams&) = delete;
};

std::ostream& RawOutput();
std::ostream& RawErrors();

}  // namespace fw::cli
