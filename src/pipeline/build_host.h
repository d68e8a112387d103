#pragma once

#include <string>

namespace fw {

// The answers of the overwrite question, as the "Warning" box's buttons end it.
enum class OverwriteAnswer { kYes, kYesToAll, kNo, kNoToAll };

// Whether the overwrite question is still to be asked, or answered already for every file to come.
enum class OverwriteMode { kAsk, kAll, kNone };

class BuildHost;

// Whether to replace one existing file: the standing answer, or else the host's to `text`, whose Yes To
// All and No To All become the standing answer for the files to come.
bool MayOverwrite(BuildHost& host, const std::string& text, OverwriteMode& mode);

// Everything a build tells or asks the user goes through its host, which each front end implements.
//
// Thread contract: every call comes from the build worker thread. Step() and Done() must return at
// once (the desktop program posts them to the progress dialog). AskOverwrite() blocks the worker until
// the user has answered; ShowError() may (a terminal prints at once, the desktop program lists the
// errors and returns). Neither may wait for the worker. OpenPage() hands a
// file to the desktop's default program and does not wait for it.
class BuildHost {
 public:
  virtual ~BuildHost() = default;

  // One image is about to be converted.
  virtual void Step() = 0;
  // The build completed (not sent when it was cancelled during the conversion).
  virtual void Done() = 0;
  // The "Warning" box.
  virtual OverwriteAnswer AskOverwrite(const std::string& caption, const std::string& text) = 0;
  // An error box without caption of its own, e.g. "Cannot open image file /photos/a.jpg".
  virtual void ShowError(const std::string& text) = 0;
  // Opens a generated page with the desktop's default program.
  virtual void OpenPage(const std::string& path) = 0;
};

inline bool MayOverwrite(BuildHost& host, const std::string& text, OverwriteMode& mode) {
  switch (mode) {
    case OverwriteMode::kAll:
      return true;
    case OverwriteMode::kNone:
      return false;
    case OverwriteMode::kAsk:
      break;
  }
  switch (host.AskOverwrite("Warning", text)) {
    case OverwriteAnswer::kYes:
      return true;
    case OverwriteAnswer::kYesToAll:
      mode = OverwriteMode::kAll;
      return true;
    case OverwriteAnswer::kNoToAll:
      mode = OverwriteMode::kNone;
      return false;
    case OverwriteAnswer::kNo:
      break;
  }
  return false;
}

}  // namespace fw
