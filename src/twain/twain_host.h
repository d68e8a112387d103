#pragma once

#include <string>

#include "base/global_memory.h"

namespace fw {

// What the TWAIN session needs of the front end: its message boxes and the main window's image notice.
//
// Thread contract: every call comes from the user-interface thread, from inside the session's commands or
// ProcessEvent. The calls block until the user has answered; ImageAcquired may run a modal dialog, whose
// event loop feeds ProcessEvent again (the session is built for that).
class TwainHost {
 public:
  virtual ~TwainHost() = default;

  // A box with one OK button, owned by the main window.
  virtual void ShowMessage(const std::string& text, const std::string& caption) = 0;
  // An OK / Cancel question with no owner window; true for OK.
  virtual bool AskOkCancel(const std::string& text, const std::string& caption) = 0;
  // One transfer attempt ended: the packed DIB, now owned by the receiver, or null when it failed or was
  // cancelled.
  virtual void ImageAcquired(GlobalHandle dib) = 0;
  // The probe or a selection decided whether Acquire can work (the session's IsSourceAvailable).
  virtual void SourceAvailabilityChanged(bool available) = 0;
};

}  // namespace fw
