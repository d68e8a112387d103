#pragma once

#include <QWidget>
#include <string>
#include <vector>

#include "base/global_memory.h"
#include "sane_manager/helper_protocol.h"
#include "sane_manager/sane_helper_client.h"
#include "twain/twain_protocol.h"

class QComboBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QSpinBox;

namespace fw {

class DataSourceManager;
class CPreviewArea;

// The source's own window, for photographs: a low-resolution preview of the bed on which a drag selects
// the scan area, source (flatbed, feeder, duplex: what the device offers), mode and resolution (the
// device's list or range), a progress bar, and Preview, Scan, Cancel and Close. Enter scans, Escape
// cancels a running scan or else closes. The settings of each device are remembered between runs.
//
// Scans run in the manager's helper process, so the window never waits: it hears progress and pages
// through the helper's callbacks. A feeder's batch is scanned page by page until the feeder is empty;
// then every page goes to the manager, each its own transfer, and MSG_XFERREADY is posted. Cancel stops
// the scan and keeps the window. Closing the window (Close, Escape or the title bar) only asks: it posts
// MSG_CLOSEDSREQ, and the application disables the source, which takes the window down. A close that
// the application itself sends (Qt closes every window when it quits) is accepted, so that the source's
// window never keeps the program from ending.
//
// Thread contract: a Qt widget of the user-interface thread, like everything it calls.
class CSourceWindow : public QWidget {
 public:
  CSourceWindow(QWidget* parent, DataSourceManager& manager, int serial);
  ~CSourceWindow() override;

  // Cancels a running scan without waiting for it and lets its outcome go.
  void StopScan();

  // Where each device's last settings are kept.
  static std::string SettingsFile();

 protected:
  void closeEvent(QCloseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  enum Job { kIdle, kPreview, kScan };

  void Post(TW_UINT16 message);
  // Close and the title bar's close: ask the application to close the source.
  void AskToClose();
  void FillResolutions(int current);
  void Restore();
  void Remember() const;
  helper::ScanSettings Settings() const;
  bool IsFeeder() const;
  void StartJob(Job job);
  void Progress(int permille);
  void Scanned(SaneHelperClient::ScanEnd end, ScannedImage& image, const std::string& why, bool noDocs);
  void FinishBatch();
  void SetBusy(bool busy);
  void ShowArea();
  void DropPages();

  DataSourceManager& m_manager;
  int m_nSerial;
  std::string m_strDevice;
  helper::DeviceOptions m_options;
  helper::Area m_area;
  CPreviewArea* m_pPreview;
  QComboBox* m_pSource;
  QComboBox* m_pMode;
  QComboBox* m_pResolutionList;
  QSpinBox* m_pResolutionRange;
  QLabel* m_pArea;
  QPushButton* m_pWholeArea;
  QProgressBar* m_pProgress;
  QLabel* m_pStatus;
  QPushButton* m_pPreviewButton;
  QPushButton* m_pScan;
  QPushButton* m_pCancel;
  QPushButton* m_pClose;
  Job m_nJob = kIdle;
  bool m_bStopped = false;
  bool m_bBatch = false;
  std::vector<GlobalHandle> m_pages;
  int64_t m_nPageBytes = 0;
};

}  // namespace fw
