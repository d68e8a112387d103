#pragma once

#include <string>

#include "twain/twain_protocol.h"

namespace fw {

class DataSourceManager;

// The manager's windows, kept apart from its protocol work so that it runs without a display. The Qt
// implementation is in qt_manager_ui.cpp; tests use fakes.
//
// Thread contract: called on the user-interface thread, inside DSM_Entry (Attach in the manager's
// constructor).
class ManagerUi {
 public:
  virtual ~ManagerUi() = default;

  // The manager this serves, for the whole of its life: a front end with an event loop pumps the
  // manager's helper from it.
  virtual void Attach(DataSourceManager& manager) = 0;
  // The selection dialog, modal over `parent`, with the manager's devices (its list may still be on its
  // way): the full name of the chosen device, or empty for Cancel.
  virtual std::string ChooseSource(TW_HANDLE parent, DataSourceManager& manager,
                                   const std::string& current) = 0;
  // Shows the open source's window (modeless, over `parent`); its scans hand their pages to
  // manager.ImagesScanned and post MSG_XFERREADY, its closing posts MSG_CLOSEDSREQ. False when no window
  // can be shown.
  virtual bool ShowSource(TW_HANDLE parent, DataSourceManager& manager) = 0;
  // Takes the window down at once (a scan still running is cancelled, never waited for).
  virtual void HideSource() = 0;
  // Whether `event`, as the application's loop carries it, is one the source window posted since it was
  // last shown; its message when it is.
  virtual bool TakeEvent(TW_MEMREF event, TW_UINT16* message) = 0;
};

}  // namespace fw
