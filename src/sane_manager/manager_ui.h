#pragma once

#include <vector>

#include "sane_manager/sane_backend.h"
#include "twain/twain_protocol.h"

namespace fw {

class DataSourceManager;

// The manager's windows, kept apart from its protocol and SANE work so that those run without a display.
// The Qt implementation is in qt_manager_ui.cpp; tests use fakes.
//
// Thread contract: called on the user-interface thread, inside DSM_Entry.
class ManagerUi {
 public:
  virtual ~ManagerUi() = default;

  // The selection dialog, modal over `parent`: the index of the chosen device, or -1 for Cancel.
  virtual int ChooseSource(TW_HANDLE parent, const std::vector<SaneDeviceInfo>& devices, int current) = 0;
  // Shows the open source's window (modeless, over `parent`); its Scan hands the result to
  // manager.ImageScanned and posts MSG_XFERREADY, its closing posts MSG_CLOSEDSREQ. False when no window
  // can be shown.
  virtual bool ShowSource(TW_HANDLE parent, DataSourceManager& manager) = 0;
  // Takes the window down (a scan still running is cancelled first).
  virtual void HideSource() = 0;
  // Whether `event`, as the application's loop carries it, is one the source window posted since it was
  // last shown; its message when it is.
  virtual bool TakeEvent(TW_MEMREF event, TW_UINT16* message) = 0;
};

}  // namespace fw
