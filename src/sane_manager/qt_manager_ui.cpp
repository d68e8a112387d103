#include "sane_manager/qt_manager_ui.h"

#include <QApplication>

#include "sane_manager/select_source_dialog.h"
#include "sane_manager/source_event.h"

namespace fw {

QtManagerUi::~QtManagerUi() { HideSource(); }

int QtManagerUi::ChooseSource(TW_HANDLE parent, const std::vector<SaneDeviceInfo>& devices, int current) {
  if (!qobject_cast<QApplication*>(QCoreApplication::instance())) return -1;
  SelectSourceDialog dialog(static_cast<QWidget*>(parent), devices, current);
  return dialog.exec() == QDialog::Accepted ? dialog.Chosen() : -1;
}

bool QtManagerUi::ShowSource(TW_HANDLE parent, DataSourceManager& manager) {
  if (!qobject_cast<QApplication*>(QCoreApplication::instance())) return false;
  HideSource();
  m_pWindow = new SourceWindow(static_cast<QWidget*>(parent), manager, ++m_nSerial);
  m_pWindow->show();
  m_pWindow->raise();
  m_pWindow->activateWindow();
  return true;
}

void QtManagerUi::HideSource() {
  if (!m_pWindow) return;
  m_pWindow->StopScan();
  m_pWindow->hide();
  // Later, not now: the call may come from inside one of the window's own handlers.
  m_pWindow->deleteLater();
  m_pWindow = nullptr;
  // An event of this window still on its way is the source's, but stale.
  ++m_nSerial;
}

bool QtManagerUi::TakeEvent(TW_MEMREF event, TW_UINT16* message) {
  auto* e = static_cast<QEvent*>(event);
  if (!e || e->type() != SourceEvent::EventType()) return false;
  auto* posted = static_cast<SourceEvent*>(e);
  *message = posted->m_nSerial == m_nSerial ? posted->m_nMessage : MSG_NULL;
  return true;
}

}  // namespace fw
