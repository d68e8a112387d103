#include "sane_manager/qt_manager_ui.h"

#include <QApplication>

#include "sane_manager/data_source_manager.h"
#include "sane_manager/select_source_dialog.h"
#include "sane_manager/source_event.h"

namespace fw {

namespace {

constexpr int kPumpMs = 20;

// A plain QCoreApplication or QGuiApplication is not enough, since widgets need a QApplication.
bool HaveWidgets() { return qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr; }

}  // namespace

QtManagerUi::~QtManagerUi() {
  HideSource();
  delete m_pPump;
}

void QtManagerUi::Attach(DataSourceManager& manager) {
  if (!QCoreApplication::instance()) return;
  m_pPump = new QTimer;
  // A timeout of 0 keeps each tick from holding up the user interface.
  QObject::connect(m_pPump, &QTimer::timeout, [&manager] { manager.Pump(0); });
  m_pPump->start(kPumpMs);
}

std::string QtManagerUi::ChooseSource(TW_HANDLE parent, DataSourceManager& manager,
                                      const std::string& current) {
  if (!HaveWidgets()) return std::string();
  CSelectSourceDialog dialog(static_cast<QWidget*>(parent), manager, current);
  return dialog.exec() == QDialog::Accepted ? dialog.Chosen() : std::string();
}

bool QtManagerUi::ShowSource(TW_HANDLE parent, DataSourceManager& manager) {
  if (!HaveWidgets()) return false;
  HideSource();
  m_pWindow = new CSourceWindow(static_cast<QWidget*>(parent), manager, ++m_nSerial);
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
  if (!e || e->type() != CSourceEvent::EventType()) return false;
  auto* posted = static_cast<CSourceEvent*>(e);
  *message = posted->m_nSerial == m_nSerial ? posted->m_nMessage : MSG_NULL;
  return true;
}

}  // namespace fw
