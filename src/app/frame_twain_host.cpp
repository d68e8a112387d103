#include "app/frame_twain_host.h"

#include "app/folioweave_app.h"
#include "app/main_frame.h"
#include "ui/message_box.h"
#include "ui/string_conversion.h"

namespace fw {

void FrameTwainHost::ShowMessage(const std::string& text, const std::string& caption) {
  fw::ShowMessage(m_app.MainFrame(), QMessageBox::NoIcon, Q(caption), Q(text));
}

bool FrameTwainHost::AskOkCancel(const std::string& text, const std::string& caption) {
  return fw::ShowMessage(nullptr, QMessageBox::NoIcon, Q(caption), Q(text),
                         QMessageBox::Ok | QMessageBox::Cancel) == QMessageBox::Ok;
}

void FrameTwainHost::ImageAcquired(GlobalHandle dib) {
  if (CMainFrame* frame = m_app.MainFrame()) {
    frame->OnImageAcquired(dib);
  } else {
    // The receiver of the handle owns it, so with no frame to take it over it must be freed here
    // or the bitmap would leak.
    GlobalFree(dib);
  }
}

void FrameTwainHost::SourceAvailabilityChanged(bool) {
  // The frame weighs the session's IsSourceAvailable with the rest of its state (a build running).
  if (CMainFrame* frame = m_app.MainFrame()) frame->UpdateActions();
}

}  // namespace fw
