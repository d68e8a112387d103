#pragma once

#include "twain/twain_host.h"

namespace fw {

class CFolioweaveApp;

// The TWAIN session's front end in the desktop program: its boxes over the main window (the question at
// the end of the run without an owner) and the image notice to the main frame's OnImageAcquired.
//
// Threads: the UI thread only, inside the session's commands and its event filter.
class FrameTwainHost : public TwainHost {
 public:
  explicit FrameTwainHost(CFolioweaveApp& app) : m_app(app) {}

  void ShowMessage(const std::string& text, const std::string& caption) override;
  bool AskOkCancel(const std::string& text, const std::string& caption) override;
  void ImageAcquired(GlobalHandle dib) override;
  // Acquire is offered exactly while the session has a source to open.
  void SourceAvailabilityChanged(bool available) override;

 private:
  CFolioweaveApp& m_app;
};

}  // namespace fw
