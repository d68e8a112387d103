#include "sane_manager/source_window.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSettings>
#include <QSpinBox>
#include <QUrl>
#include <QVBoxLayout>
#include <algorithm>

#include "sane_manager/data_source_manager.h"
#include "sane_manager/preview_area.h"
#include "sane_manager/sane_device.h"
#include "sane_manager/source_event.h"

namespace fw {
namespace {

// Previews are quick and small: about this many dots per inch, or what the device comes nearest to.
constexpr int kPreviewDpi = 50;

// For a range, the target of 50 is clamped to the limits and rounded up to a step counted from the
// minimum: minimum 20, step 25 gives 20 + (30 + 24) / 25 * 25 = 70, cut to the maximum if that is
// lower. For a list, the nearest value wins and the earlier one on a tie: 75, 150, 300 gives 75.
// An empty list leaves the current resolution.
int PreviewResolution(const helper::Resolutions& r, int current) {
  if (r.m_bRange) {
    // std::clamp needs its lower limit not above the upper one; the inner max keeps that true even
    // when m_nMax is below m_nMin.
    int dpi = std::clamp(kPreviewDpi, r.m_nMin, std::max(r.m_nMin, r.m_nMax));
    if (r.m_nStep > 0) dpi = r.m_nMin + (dpi - r.m_nMin + r.m_nStep - 1) / r.m_nStep * r.m_nStep;
    return std::min(dpi, std::max(r.m_nMin, r.m_nMax));
  }
  if (r.m_values.empty()) return current;
  int best = r.m_values.front();
  for (int v : r.m_values) {
    if (std::abs(v - kPreviewDpi) < std::abs(best - kPreviewDpi)) best = v;
  }
  return best;
}

// For a range only the two ends are compared, not the step. An empty list allows nothing.
bool ResolutionAllowed(const helper::Resolutions& r, int dpi) {
  if (r.m_bRange) return dpi >= r.m_nMin && dpi <= r.m_nMax;
  return std::find(r.m_values.begin(), r.m_values.end(), dpi) != r.m_values.end();
}

// The last two tests turn down an area with no width or height, or with its edges swapped.
bool Inside(const helper::Area& a, const helper::Area& bed) {
  return a.m_dLeft >= bed.m_dLeft && a.m_dTop >= bed.m_dTop && a.m_dRight <= bed.m_dRight &&
         a.m_dBottom <= bed.m_dBottom && a.m_dRight > a.m_dLeft && a.m_dBottom > a.m_dTop;
}

QImage ToQImage(const ScannedImage& s) {
  if (s.m_nWidth <= 0 || s.m_nHeight <= 0 ||
      static_cast<int64_t>(s.m_data.size()) < int64_t{s.m_nBytesPerLine} * s.m_nHeight)
    return QImage();
  QImage::Format format = s.m_nChannels == 3 ? QImage::Format_RGB888
                          : s.m_nDepth == 1  ? QImage::Format_Mono
                                             : QImage::Format_Grayscale8;
  // This QImage only points into s.m_data and does not own it. The deep copy returned below stays
  // valid after the scanned page is released.
  QImage image(s.m_data.data(), s.m_nWidth, s.m_nHeight, s.m_nBytesPerLine, format);
  if (format == QImage::Format_Mono)
    image.setColorTable({qRgb(255, 255, 255), qRgb(0, 0, 0)});  // set is black
  return image.copy();
}

// QSettings takes a slash in a name as a group separator, so the device name is percent-encoded:
// "a/b" becomes "a%2Fb".
QString SettingsGroup(const std::string& device) {
  return QString::fromLatin1(QUrl::toPercentEncoding(QString::fromStdString(device)));
}

}  // namespace

std::string CSourceWindow::SettingsFile() {
  const std::string file = DataSourceManager::DefaultSourceFile();
  return file.substr(0, file.rfind('/') + 1) + "folioweave-scanner.conf";
}

CSourceWindow::CSourceWindow(QWidget* parent, DataSourceManager& manager, int serial)
    : QWidget(parent, Qt::Window),
      m_manager(manager),
      m_nSerial(serial),
      m_strDevice(manager.SourceName()),
      m_options(manager.SourceOptions()) {
  setObjectName("SourceWindow");
  setWindowTitle(QString("Scan - %1").arg(QString::fromStdString(m_strDevice)));
  auto* layout = new QHBoxLayout(this);
  m_pPreview = new CPreviewArea(this);
  layout->addWidget(m_pPreview, 1);
  auto* side = new QVBoxLayout;
  layout->addLayout(side);
  auto* form = new QFormLayout;
  side->addLayout(form);

  m_pSource = new QComboBox(this);
  m_pSource->setObjectName("source");
  for (const std::string& s : m_options.m_sources) m_pSource->addItem(QString::fromStdString(s));
  m_pSource->setCurrentText(QString::fromStdString(m_options.m_strSource));
  form->addRow("Source:", m_pSource);
  if (m_options.m_sources.size() < 2) {
    form->setRowVisible(m_pSource, false);
  }
  m_pMode = new QComboBox(this);
  m_pMode->setObjectName("mode");
  for (const std::string& mode : m_options.m_modes) m_pMode->addItem(QString::fromStdString(mode));
  m_pMode->setCurrentText(QString::fromStdString(m_options.m_strMode));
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
  m_pArea = new QLabel(this);
  m_pArea->setObjectName("area");
  m_pWholeArea = new QPushButton("Whole area", this);
  m_pWholeArea->setObjectName("wholeArea");
  m_pWholeArea->setAutoDefault(false);
  auto* area = new QHBoxLayout;
  area->addWidget(m_pArea, 1);
  area->addWidget(m_pWholeArea);
  form->addRow("Area:", area);
  if (!m_options.m_bArea) form->setRowVisible(area, false);
  side->addStretch();
  m_pProgress = new QProgressBar(this);
  m_pProgress->setObjectName("progress");
  m_pProgress->setRange(0, 1000);
  m_pProgress->setTextVisible(false);
  m_pProgress->setVisible(false);
  side->addWidget(m_pProgress);
  m_pStatus = new QLabel(this);
  m_pStatus->setObjectName("status");
  m_pStatus->setWordWrap(true);
  m_pStatus->setMinimumWidth(220);
  side->addWidget(m_pStatus);
  auto* buttons = new QHBoxLayout;
  m_pPreviewButton = new QPushButton("Preview", this);
  m_pPreviewButton->setObjectName("previewButton");
  m_pScan = new QPushButton("Scan", this);
  m_pScan->setObjectName("scan");
  m_pScan->setDefault(true);
  m_pCancel = new QPushButton("Cancel", this);
  m_pCancel->setObjectName("cancel");
  m_pCancel->setEnabled(false);
  m_pClose = new QPushButton("Close", this);
  m_pClose->setObjectName("close");
  for (QPushButton* b : {m_pPreviewButton, m_pScan, m_pCancel, m_pClose}) buttons->addWidget(b);
  m_pPreviewButton->setVisible(m_options.m_bArea);
  side->addLayout(buttons);

  m_area = m_options.m_area;
  m_pPreview->SetBed(m_options.m_bed);
  m_pPreview->setVisible(m_options.m_bArea);
  FillResolutions(m_options.m_nResolution);
  Restore();
  ShowArea();

  m_pPreview->m_onSelected = [this](const helper::Area& a) {
    m_area = a;
    ShowArea();
  };
  connect(m_pWholeArea, &QPushButton::clicked, this, [this] {
    m_area = m_options.m_bed;
    ShowArea();
  });
  connect(m_pPreviewButton, &QPushButton::clicked, this, [this] { StartJob(kPreview); });
  connect(m_pScan, &QPushButton::clicked, this, [this] { StartJob(kScan); });
  connect(m_pCancel, &QPushButton::clicked, this, [this] {
    m_manager.Helper().Cancel();
    m_pStatus->setText("Cancelling...");
    m_pCancel->setEnabled(false);
  });
  connect(m_pClose, &QPushButton::clicked, this, [this] { AskToClose(); });

  SaneHelperClient& helper = m_manager.Helper();
  helper.m_onProgress = [this](int permille) { Progress(permille); };
  helper.m_onScanned = [this](SaneHelperClient::ScanEnd end, ScannedImage& image, const std::string& why,
                              bool noDocs) { Scanned(end, image, why, noDocs); };
}

CSourceWindow::~CSourceWindow() {
  // Once stopped, the helper's callbacks may already be a newer window's.
  if (!m_bStopped) StopScan();
  DropPages();
}

void CSourceWindow::FillResolutions(int current) {
  const helper::Resolutions& choices = m_options.m_resolutions;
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

void CSourceWindow::Restore() {
  QSettings settings(QString::fromStdString(SettingsFile()), QSettings::IniFormat);
  settings.beginGroup(SettingsGroup(m_strDevice));
  // Each value only when this device still offers it.
  const QString mode = settings.value("mode").toString();
  if (m_pMode->findText(mode) >= 0) m_pMode->setCurrentText(mode);
  const QString source = settings.value("source").toString();
  if (m_pSource->findText(source) >= 0) m_pSource->setCurrentText(source);
  bool ok = false;
  const int dpi = settings.value("resolution").toInt(&ok);
  if (ok && ResolutionAllowed(m_options.m_resolutions, dpi)) FillResolutions(dpi);
  const QStringList area = settings.value("area").toString().split(' ', Qt::SkipEmptyParts);
  if (m_options.m_bArea && area.size() == 4) {
    helper::Area a{area[0].toDouble(), area[1].toDouble(), area[2].toDouble(), area[3].toDouble()};
    if (Inside(a, m_options.m_bed)) m_area = a;
  }
}

void CSourceWindow::Remember() const {
  QSettings settings(QString::fromStdString(SettingsFile()), QSettings::IniFormat);
  settings.beginGroup(SettingsGroup(m_strDevice));
  const helper::ScanSettings s = Settings();
  settings.setValue("mode", QString::fromStdString(s.m_strMode));
  settings.setValue("source", QString::fromStdString(s.m_strSource));
  settings.setValue("resolution", s.m_nResolution);
  if (s.m_bArea) {
    settings.setValue("area", QString("%1 %2 %3 %4")
                                  .arg(s.m_area.m_dLeft, 0, 'g', 10)
                                  .arg(s.m_area.m_dTop, 0, 'g', 10)
                                  .arg(s.m_area.m_dRight, 0, 'g', 10)
                                  .arg(s.m_area.m_dBottom, 0, 'g', 10));
  }
}

helper::ScanSettings CSourceWindow::Settings() const {
  helper::ScanSettings s;
  s.m_strMode = m_pMode->currentText().toStdString();
  s.m_strSource = m_pSource->currentText().toStdString();
  s.m_nResolution = m_options.m_resolutions.m_bRange ? m_pResolutionRange->value()
                                                     : m_pResolutionList->currentText().toInt();
  s.m_bArea = m_options.m_bArea;
  s.m_area = m_area;
  return s;
}

bool CSourceWindow::IsFeeder() const {
  // SANE has no kind for a source, only its name; these are the names backends give feeders.
  const QString source = m_pSource->currentText().toLower();
  return source.contains("adf") || source.contains("feeder") || source.contains("duplex") ||
         source.contains("automatic document");
}

void CSourceWindow::ShowArea() {
  m_pPreview->SetSelection(m_area);
  const char* unit = m_options.m_bPixels ? "pixels" : "mm";
  m_pArea->setText(QString("%1 x %2 %3")
                       .arg(m_area.m_dRight - m_area.m_dLeft, 0, 'f', 1)
                       .arg(m_area.m_dBottom - m_area.m_dTop, 0, 'f', 1)
                       .arg(unit));
  m_pWholeArea->setEnabled(!(m_area == m_options.m_bed));
}

void CSourceWindow::Post(TW_UINT16 message) {
  QObject* receiver = parentWidget() ? static_cast<QObject*>(parentWidget()) : QCoreApplication::instance();
  QCoreApplication::postEvent(receiver, new CSourceEvent(message, m_nSerial));
}

void CSourceWindow::SetBusy(bool busy) {
  for (QWidget* w : std::initializer_list<QWidget*>{m_pSource, m_pResolutionList, m_pResolutionRange,
                                                    m_pPreview, m_pWholeArea, m_pPreviewButton, m_pScan})
    w->setEnabled(!busy);
  m_pMode->setEnabled(!busy && m_pMode->count() > 0);
  m_pCancel->setEnabled(busy);
  m_pProgress->setVisible(busy);
  m_pProgress->setValue(0);
  if (!busy) {
    m_pResolutionList->setEnabled(!m_options.m_resolutions.m_values.empty());
    m_pWholeArea->setEnabled(!(m_area == m_options.m_bed));
    m_pScan->setFocus();
  }
}

void CSourceWindow::DropPages() {
  for (GlobalHandle dib : m_pages) GlobalFree(dib);
  m_pages.clear();
  m_nPageBytes = 0;
}

void CSourceWindow::StartJob(Job job) {
  if (m_nJob != kIdle || !m_pScan->isEnabled()) return;
  helper::ScanSettings s = Settings();
  if (job == kPreview) {
    s.m_nResolution = PreviewResolution(m_options.m_resolutions, s.m_nResolution);
    s.m_area = m_options.m_bed;
    s.m_bPreview = true;
    m_bBatch = false;
    m_pStatus->setText("Previewing...");
  } else {
    Remember();
    DropPages();
    m_bBatch = IsFeeder();
    m_pStatus->setText(m_bBatch ? "Scanning page 1..." : "Scanning...");
  }
  m_nJob = job;
  SetBusy(true);
  m_manager.Helper().Scan(m_strDevice, s);
}

void CSourceWindow::Progress(int permille) {
  if (m_nJob != kIdle) m_pProgress->setValue(std::clamp(permille, 0, 1000));
}

void CSourceWindow::Scanned(SaneHelperClient::ScanEnd end, ScannedImage& image, const std::string& why,
                            bool noDocs) {
  const Job job = m_nJob;
  if (job == kIdle) return;
  if (end == SaneHelperClient::kImage && job == kPreview) {
    m_pPreview->SetImage(ToQImage(image));
    m_nJob = kIdle;
    SetBusy(false);
    m_pStatus->setText("Drag over the preview to choose the area to scan.");
    return;
  }
  if (end == SaneHelperClient::kImage) {
    GlobalHandle dib = image.ToDib();
    image = ScannedImage();
    if (dib) {
      m_pages.push_back(dib);
      m_nPageBytes += static_cast<int64_t>(GlobalSize(dib));
      // A feeder goes on until it is empty, within the memory one scan may take.
      if (m_bBatch && m_nPageBytes < SaneDevice::kMaxScanBytes) {
        m_pStatus->setText(QString("Scanning page %1...").arg(m_pages.size() + 1));
        m_pProgress->setValue(0);
        helper::ScanSettings s = Settings();
        s.m_bApply = false;
        m_manager.Helper().Scan(m_strDevice, s);
        return;
      }
      FinishBatch();
      return;
    }
  }
  if (end == SaneHelperClient::kFailed && noDocs && job == kScan && !m_pages.empty()) {
    FinishBatch();
    return;
  }
  m_nJob = kIdle;
  SetBusy(false);
  DropPages();
  if (end == SaneHelperClient::kCancelled) {
    m_pStatus->setText(why.empty() ? "The scan was cancelled." : QString::fromStdString(why));
  } else if (noDocs) {
    m_pStatus->setText("The document feeder is empty.");
  } else {
    m_pStatus->setText(QString("The scan failed: %1")
                           .arg(QString::fromStdString(why.empty() ? "there is not enough memory." : why)));
  }
}

void CSourceWindow::FinishBatch() {
  m_nJob = kIdle;
  SetBusy(false);
  const std::size_t pages = m_pages.size();
  m_pStatus->setText(pages > 1 ? QString("%1 pages scanned.").arg(pages) : QString());
  m_pScan->setEnabled(false);  // until the transfer is over and the window is taken down or enabled again
  m_pPreviewButton->setEnabled(false);
  m_manager.ImagesScanned(std::move(m_pages));
  m_pages.clear();
  m_nPageBytes = 0;
  Post(MSG_XFERREADY);
}

void CSourceWindow::StopScan() {
  m_bStopped = true;
  SaneHelperClient& helper = m_manager.Helper();
  if (m_nJob != kIdle) helper.Cancel();
  m_nJob = kIdle;
  // The outcome of a scan cancelled here is nobody's.
  helper.m_onProgress = nullptr;
  helper.m_onScanned = nullptr;
}

void CSourceWindow::AskToClose() {
  if (m_nJob != kIdle) m_manager.Helper().Cancel();
  Post(MSG_CLOSEDSREQ);
}

void CSourceWindow::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
    StartJob(kScan);
    return;
  }
  if (event->key() == Qt::Key_Escape) {
    // The first press stops a scan; one more, or one with nothing to stop, closes.
    if (m_nJob != kIdle && m_pCancel->isEnabled()) {
      m_pCancel->click();
    } else {
      AskToClose();
    }
    return;
  }
  QWidget::keyPressEvent(event);
}

void CSourceWindow::closeEvent(QCloseEvent* event) {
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
