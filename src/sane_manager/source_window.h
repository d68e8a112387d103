#pragma once

#include <QWidget>
#include <atomic>
#include <string>
#include <thread>

#include "sane_manager/sane_device.h"
#include "sane_manager/scanned_image.h"
#include "twain/twain_protocol.h"

class QComboBox;
class QLabel;
class QPushButton;
class QSpinBox;

namespace fw {

class DataSourceManager;

// The source's own window: scan mode, resolution, Scan and Close. A scan runs on a worker thread so the
// window stays alive; when it ends the DIB goes to the manager and MSG_XFERREADY is posted. Closing the
// window (Close or the title bar) only asks: it posts MSG_CLOSEDSREQ, and the application disables the
// source, which takes the window down. A close that the application itself sends (Qt closes every window
// when it quits) is accepted, so that the source's window never keeps the program from ending.
//
// Thread contract: a Qt widget of the user-interface thread; only the scan itself runs on the worker,
// which touches nothing but the device and its own result until it hands back through a queued call.
class SourceWindow : public QWidget {
 public:
  SourceWindow(QWidget* parent, DataSourceManager& manager, int serial);
  ~SourceWindow() override;

  // Cancels a running scan and waits for its worker.
  void StopScan();

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  void Post(TW_UINT16 message);
  // Close and the title bar's close: ask the application to close the source.
  void AskToClose();
  void FillResolutions();
  void StartScan();
  void ScanFinished();
  void SetBusy(bool busy);

  DataSourceManager& m_manager;
  int m_nSerial;
  QComboBox* m_pMode;
  QComboBox* m_pResolutionList;
  QSpinBox* m_pResolutionRange;
  QLabel* m_pStatus;
  QPushButton* m_pScan;
  QPushButton* m_pClose;
  std::thread m_worker;
  bool m_bStopped = false;
  ScannedImage m_scanned;
  SaneDevice::ScanResult m_nResult = SaneDevice::kFailed;
  std::string m_strWhy;
};

}  // namespace fw
