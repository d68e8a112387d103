#pragma once

#include <QPointer>

#include "sane_manager/manager_ui.h"
#include "sane_manager/source_window.h"

namespace fw {

// The manager's windows in Qt Widgets. Parent handles are the application's QWidget pointers (or null);
// without a QApplication there is no window, so selection cancels and enabling fails.
class QtManagerUi : public ManagerUi {
 public:
  ~QtManagerUi() override;

  int ChooseSource(TW_HANDLE parent, const std::vector<SaneDeviceInfo>& devices, int current) override;
  bool ShowSource(TW_HANDLE parent, DataSourceManager& manager) override;
  void HideSource() override;
  bool TakeEvent(TW_MEMREF event, TW_UINT16* message) override;

 private:
  QPointer<SourceWindow> m_pWindow;
  int m_nSerial = 0;
};

}  // namespace fw
