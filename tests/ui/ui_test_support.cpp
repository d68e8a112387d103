#include "ui_test_support.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "pipeline_fixtures.h"
#include "ui/drag_list_ctrl.h"
#include "ui/gallery_sheet.h"
#include "ui/thumb_page.h"

namespace fw::test {

ViewFixture::ViewFixture() {
  m_pView = new CFolioweaveView(m_doc);
  m_pView->SetPageOpener([this](const QString& page) { m_opened.push_back(page.toStdString()); });
  CThumbPage* page = m_pView->ThumbPage();
  page->m_chooseFiles = [this](const QString&) { return m_chosenFiles; };
  page->m_chooseFolder = [this](const QString&) { return m_chosenFolder; };
  page->m_chooseGroup = [this]() { return m_chosenGroup; };
  m_doc.m_strImageDir = dir();
  m_doc.m_strThumbDir = dir() + "thumbs/";
  m_pView->resize(800, 600);
  m_pView->show();
  m_pView->OnInitialUpdate();
}

// The view works on m_doc and its hooks capture this, so it goes before the members are destroyed.
ViewFixture::~ViewFixture() { delete m_pView; }

std::string ViewFixture::MakePhoto(const std::string& relative) {
  std::string path = dir() + relative;
  MakeJpeg(path, 40, 30);
  return path;
}

void ViewFixture::UseGallery(const std::vector<std::string>& photos) {
  m_doc.m_strImageDir = dir();
  m_doc.m_strThumbDir = dir() + "thumbs/";
  m_doc.m_images.clear();
  for (const std::string& photo : photos) {
    MakePhoto(photo);
    m_doc.m_images.push_back({photo, "", ""});
  }
  // The document was changed directly, so the view has to load it again.
  m_pView->OnInitialUpdate();
}

bool ViewFixture::ButtonEnabled(int nPage, ControlName id) const {
  auto* page = static_cast<CGalleryPage*>(m_pView->Sheet()->Page(nPage));
  page->EnsureInitialized();
  return page->Control(id)->isEnabled();
}

QStringList ViewFixture::Rows() const {
  QStringList rows;
  CDragListCtrl* list = m_pView->ThumbPage()->List();
  for (int i = 0; i < list->topLevelItemCount(); ++i) {
    rows << list->topLevelItem(i)->text(0) + "|" + list->topLevelItem(i)->text(1);
  }
  return rows;
}

void ViewFixture::SelectRows(const std::vector<int>& rows) {
  CDragListCtrl* list = m_pView->ThumbPage()->List();
  for (int row : rows) {
    list->selectionModel()->select(list->model()->index(row, 0),
                                   QItemSelectionModel::Select | QItemSelectionModel::Rows);
  }
}

void ViewFixture::Click(int nPage, ControlName id) {
  auto* page = static_cast<CGalleryPage*>(m_pView->Sheet()->Page(nPage));
  page->EnsureInitialized();
  auto* button = qobject_cast<QAbstractButton*>(page->Control(id));
  button->click();
}

// The condition is tested first, so one that already holds returns true without running any
// events.
bool WaitFor(const std::function<bool()>& condition, int nTimeoutMs) {
  QElapsedTimer timer;
  timer.start();
  while (!condition()) {
    if (timer.elapsed() > nTimeoutMs) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    QTest::qWait(5);
  }
  return true;
}

// Call it before the step that opens the dialog, since that step may not return until the dialog
// closes. The out pointers must stay valid until then.
void AnswerNextModal(const QString& button, QString* pCaption, QString* pText, bool* pPlain,
                     QString* pDetails) {
  auto* timer = new QTimer;
  timer->setInterval(20);
  QObject::connect(timer, &QTimer::timeout, [timer, button, pCaption, pText, pPlain, pDetails] {
    QWidget* modal = QApplication::activeModalWidget();
    if (!modal) return;
    // Stopped before the click, which may open another dialog whose loop would fire this timer
    // again.
    timer->stop();
    timer->deleteLater();
    if (pCaption) *pCaption = modal->windowTitle();
    if (auto* box = qobject_cast<QMessageBox*>(modal)) {
      if (pText) *pText = box->text();
      if (pPlain) *pPlain = box->textFormat() == Qt::PlainText;
      if (pDetails) *pDetails = box->informativeText() + "\n" + box->detailedText();
    } else if (auto* label = modal->findChild<QLabel*>()) {
      if (pText) *pText = label->text();
      if (pPlain) *pPlain = label->textFormat() == Qt::PlainText;
    }
    for (QAbstractButton* b : modal->findChildren<QAbstractButton*>()) {
      if (b->objectName() == button || b->text().remove('&') == button) {
        b->click();
        return;
      }
    }
    // No button matched: closing lets the blocked caller go on.
    modal->close();
  });
  timer->start();
}

struct Watchdog::State {
  std::mutex m_mutex;
  std::condition_variable m_cv;
  bool m_bDisarmed = false;
  std::thread m_thread;
};

Watchdog::Watchdog(const char* pszWhat, int nTimeoutMs) : m_pState(new State) {
  m_pState->m_thread = std::thread([state = m_pState, pszWhat, nTimeoutMs] {
    std::unique_lock<std::mutex> lock(state->m_mutex);
    // The predicate catches a disarm that came before the wait began, when the notification would
    // be missed.
    if (!state->m_cv.wait_for(lock, std::chrono::milliseconds(nTimeoutMs),
                              [state] { return state->m_bDisarmed; }))
      qFatal("Still blocked after %d ms: %s", nTimeoutMs, pszWhat);
  });
}

Watchdog::~Watchdog() {
  {
    std::lock_guard<std::mutex> lock(m_pState->m_mutex);
    m_pState->m_bDisarmed = true;
  }
  m_pState->m_cv.notify_all();
  // The thread uses the state until it ends, so join comes before delete.
  m_pState->m_thread.join();
  delete m_pState;
}

}  // namespace fw::test
