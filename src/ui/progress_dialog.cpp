#include "ui/progress_dialog.h"

#include <QCloseEvent>
#include <QProgressBar>
#include <QPushButton>
#include <QSettings>
#include <QVBoxLayout>

#include "document/folioweave_doc.h"
#include "ui/folioweave_view.h"
#include "ui/message_box.h"
#include "ui/overwrite_dialog.h"

namespace fw {

ProgressDialog::ProgressDialog(CFolioweaveView& view)
    : QDialog(&view, Qt::Dialog | Qt::WindowSystemMenuHint | Qt::WindowTitleHint),
      m_view(view),
      m_runner(*this) {
  setModal(false);
  setWindowTitle(tr("Converting Thumbnails"));
  auto* layout = new QVBoxLayout(this);
  m_pBar = new QProgressBar(this);
  m_pBar->setTextVisible(false);
  m_pBar->setMinimumWidth(320);
  layout->addWidget(m_pBar);
  auto* cancel = new QPushButton(tr("Cancel"), this);
  cancel->setObjectName(QStringLiteral("cancel"));
  layout->addWidget(cancel, 0, Qt::AlignHCenter);
  connect(cancel, &QPushButton::clicked, this, &ProgressDialog::OnCancel);
}

ProgressDialog::~ProgressDialog() { m_runner.StopWorker(); }

void ProgressDialog::StartBuild(CFolioweaveDoc& doc, bool bView) {
  setWindowTitle(QString::fromStdString(BuildRunner::Caption(bView)));
  m_pBar->setRange(0, BuildRunner::StepCount(doc));
  m_pBar->setValue(0);
  // No page sets these yet; they are read so that a configuration file can.
  QSettings settings;
  m_runner.SetJobs(settings.value(QStringLiteral("Build/Jobs"), 0).toInt());
  m_runner.SetFast(settings.value(QStringLiteral("Build/Fast"), false).toBool());
  m_runner.SetClean(settings.value(QStringLiteral("Build/Clean"), false).toBool());  // File menu
  m_runner.StartBuild(doc, bView);
}

void ProgressDialog::OnCancel() {
  if (m_bClosing) return;
  if (m_nQuestionsOpen > 0) {
    // The worker waits for a box shown on this thread; waiting for the worker here would never end.
    m_bCancelPending = true;
    m_runner.RequestCancel();
    return;
  }
  m_bClosing = true;
  m_runner.StopWorker();
  m_view.BuildEnded();
  // Queued notices of the worker still on their way are dropped with the object.
  hide();
  deleteLater();
}

void ProgressDialog::closeEvent(QCloseEvent* event) {
  event->ignore();
  OnCancel();
}

void ProgressDialog::Step() {
  QMetaObject::invokeMethod(
      this, [this] { m_pBar->setValue(m_pBar->value() + 1); }, Qt::QueuedConnection);
}

void ProgressDialog::Done() {
  QMetaObject::invokeMethod(
      this, [this] { OnCancel(); }, Qt::QueuedConnection);
}

int ProgressDialog::AskOverwrite(const std::string& caption, const std::string& text) {
  int nAnswer = kOverwriteNo;
  QMetaObject::invokeMethod(
      this,
      [&] {
        ++m_nQuestionsOpen;
        // No owner window, as the worker's own boxes have none.
        OverwriteDialog dialog(QString::fromStdString(caption), QString::fromStdString(text));
        nAnswer = dialog.exec();
        AnswerGiven();
      },
      Qt::BlockingQueuedConnection);
  return nAnswer;
}

void ProgressDialog::ShowError(const std::string& text) {
  QMetaObject::invokeMethod(
      this,
      [&] {
        ++m_nQuestionsOpen;
        // No owner window, as the worker's own boxes have none.
        ShowMessage(nullptr, QMessageBox::Critical, tr("Error"), QString::fromStdString(text));
        AnswerGiven();
      },
      Qt::BlockingQueuedConnection);
}

void ProgressDialog::AnswerGiven() {
  --m_nQuestionsOpen;
  if (m_nQuestionsOpen == 0 && m_bCancelPending) Done();
}

void ProgressDialog::OpenPage(const std::string& path) {
  CFolioweaveView* view = &m_view;
  QString page = QString::fromStdString(path);
  QMetaObject::invokeMethod(
      view, [view, page] { view->m_openPage(page); }, Qt::QueuedConnection);
}

}  // namespace fw
