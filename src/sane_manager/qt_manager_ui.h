#pragma once

#include <QPointer>
#include <QTimer>

#include "sane_manager/manager_ui.h"
#include "sane_manager/source_window.h"

namespace fw {

// The manager's windows in Qt Widgets. Parent handles are the application's QWidget pointers (or null);
// without a QApplication there is no window, so selection cancels and enabling fails. A timer of the
// application's loop pumps the manager's helper, so lists and pages arrive while nothing else calls.
class QtManagerUi : public ManagerUi {
 public:
  ~QtManagerUi() override;

  void Attach(DataSourceManager& manager) override;
  std::string ChooseSource(TW_HANDLE parent, DataSourceManager& manager, const std::string& current) override;
  bool ShowSource(TW_HANDLE parent, DataSourceManager& manager) override;
  void HideSource() override;
  bool TakeEvent(TW_MEMREF event, TW_UINT16* message) override;

 private:
  QPointer<CSourceWindow> m_pWindow;
  QTimer* m_pPump = nullptr;
  int m_nSerial = 0;
};

}  // namespace fw
