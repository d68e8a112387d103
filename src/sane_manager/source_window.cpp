#include "sane_manager/source_window.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include "sane_manager/data_source_manager.h"
#include "sane_manager/source_event.h"

namespace fw {

SourceWindow::SourceWindow(QWidget* parent, DataSourceManager& manager, int serial)
    : QWidget(parent, Qt::Window), m_manager(manager), m_nSerial(serial) {
  setObjectName("SourceWindow");
  SaneDevice& device = m_manager.Device();
  setWindowTitle(QString("Scan - %1").arg(QString::fromStdString(device.Name())));
  auto* layout = new QVBoxLayout(this);
  auto* form = new QFormLayout;
  m_pMode = new QComboBox(this);
  m_pMode->setObjectName("mode");
  for (const std::string& mode : device.Modes()) m_pMode->addItem(QString::fromStdString(mode));
  m_pMode->setCurrentText(QString::fromStdString(device.Mode()));
  m_pMode->setEnabled(m_pMode->count() > 0);
  form->addRow("Mode:", m_pMode);
  m_pResolutionList = new QComboBox(this);
  m_pResolutionList->setObjectName("resolutionList");
  m_pResolutionRange = new QSpinBox(this);
  m_pResolutionRange->setObjectName("resolution");
  m_pResolutionRange->setSuffix(" dpi");
  auto* resolution = new QHBoxLayout;
  resolution->addWidget(m_pResolutionList);
  resolution->addWidget(m_pResolutionRange);
  form->addRow("Resolution:", resolution);
  layout->addLayout(form);
  m_pStatus = new QLabel(this);
  m_pStatus->setObjectName("status");
  m_pStatus->setWordWrap(true);
  layout->addWidget(m_pStatus);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  m_pScan = new QPushButton("Scan", this);
  m_pScan->setObjectName("scan");
  m_pScan->setDefault(true);
  m_pClose = new QPushButton("Close", this);
  m_pClose->setObjectName("close");
  buttons->addWidget(m_pScan);
  buttons->addWidget(m_pClose);
  layout->addLayout(buttons);
  FillResolutions();

  connect(m_pMode, &QComboBox::currentTextChanged, this, [this](const QString& mode) {
    m_manager.Device().SetMode(mode.toStdString());
    FillResolutions();  // a mode may change what the device offers
  });
  connect(m_pResolutionList, &QComboBox::currentTextChanged, this,
          [this](const QString& text) { m_manager.Device().SetResolution(text.toInt()); });
  connect(m_pResolutionRange, &QSpinBox::valueChanged, this,
          [this](int dpi) { m_manager.Device().SetResolution(dpi); });
  connect(m_pScan, &QPushButton::clicked, this, [this] { StartScan(); });
  connect(m_pClose, &QPushButton::clicked, this, [this] { AskToClose(); });
}

SourceWindow::~SourceWindow() { StopScan(); }

void SourceWindow::FillResolutions() {
  const SaneDevice& device = m_manager.Device();
  const SaneDevice::Resolutions choices = device.ResolutionChoices();
  const int current = device.Resolution();
  const QSignalBlocker blockList(m_pResolutionList);
  const QSignalBlocker blockRange(m_pResolutionRange);
  m_pResolutionList->clear();
  for (int dpi : choices.m_values) m_pResolutionList->addItem(QString::number(dpi));
  m_pResolutionList->setCurrentText(QString::number(current));
  m_pResolutionList->setVisible(!choices.m_bRange);
  m_pResolutionList->setEnabled(!choices.m_values.empty());
  m_pResolutionRange->setRange(choices.m_nMin, choices.m_nMax);
  m_pResolutionRange->setSingleStep(std::max(choices.m_nStep, 1));
  m_pResolutionRange->setValue(current);
  m_pResolutionRange->setVisible(choices.m_bRange);
}

void SourceWindow::Post(TW_UINT16 message) {
  QObject* receiver = parentWidget() ? static_cast<QObject*>(parentWidget()) : QCoreApplication::instance();
  QCoreApplication::postEvent(receiver, new SourceEvent(message, m_nSerial));
}

void SourceWindow::SetBusy(bool busy) {
  m_pMode->setEnabled(!busy && m_pMode->count() > 0);
  m_pResolutionList->setEnabled(!busy);
  m_pResolutionRange->setEnabled(!busy);
  m_pScan->setEnabled(!busy);
  if (busy) {
    QApplication::setOverrideCursor(Qt::BusyCursor);
  } else {
    QApplication::restoreOverrideCursor();
  }
}

void SourceWindow::StartScan() {
  if (m_worker.joinable()) return;
  SetBusy(true);
  m_pStatus->setText("Scanning...");
  m_worker = std::thread([this] {
    m_nResult = m_manager.Device().Scan(&m_scanned, &m_strWhy);
    QMetaObject::invokeMethod(
        this, [this] { ScanFinished(); }, Qt::QueuedConnection);
  });
}

void SourceWindow::ScanFinished() {
  if (m_bStopped) return;  // the window is being taken down; its scan is not wanted
  if (m_worker.joinable()) m_worker.join();
  SetBusy(false);
  if (m_nResult == SaneDevice::kCancelled) {
    m_pStatus->setText("The scan was cancelled.");
    return;
  }
  GlobalHandle dib = m_nResult == SaneDevice::kScanned ? m_scanned.ToDib() : nullptr;
  m_scanned = ScannedImage();
  if (!dib) {
    m_pStatus->setText(QString("The scan failed: %1")
                           .arg(QString::fromStdString(m_strWhy.empty() ? "out of memory" : m_strWhy)));
    return;
  }
  m_pStatus->clear();
  m_pScan->setEnabled(false);  // until the transfer is over and the window is taken down or enabled again
  m_manager.ImageScanned(dib);
  Post(MSG_XFERREADY);
}

void SourceWindow::StopScan() {
  m_bStopped = true;
  if (!m_worker.joinable()) return;
  m_manager.Device().Cancel();
  m_worker.join();
  QApplication::restoreOverrideCursor();
}

void SourceWindow::AskToClose() {
  if (m_worker.joinable()) m_manager.Device().Cancel();
  Post(MSG_CLOSEDSREQ);
}

void SourceWindow::closeEvent(QCloseEvent* event) {
  if (!event->spontaneous()) {
    // The application is quitting and closes every window; refusing would cancel its quit. The source
    // stays enabled until the application closes it (it asks at its end).
    StopScan();
    event->accept();
    return;
  }
  // The user closed the window: the application closes the source, and until then the window stays.
  event->ignore();
  AskToClose();
}

}  // namespace fw
