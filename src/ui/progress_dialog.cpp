#include "ui/progress_dialog.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QSettings>
#include <QVBoxLayout>

#include "base/file_system.h"
#include "document/folioweave_doc.h"
#include "html/page_names.h"
#include "ui/folioweave_view.h"
#include "ui/overwrite_dialog.h"
#include "ui/string_conversion.h"

namespace fw {

namespace {

const char kStopAtFirstKey[] = "Build/StopAtFirstProblem";
// Problems named in the final box's text; the rest are behind Show Details.
constexpr int kProblemsShown = 10;

// "1 problem", "27 problems": no translation is loaded, so tr()'s %n plural is not used.
QString ProblemCount(qsizetype n) {
  return n == 1 ? CProgressDialog::tr("1 problem") : CProgressDialog::tr("%1 problems").arg(n);
}

}  // namespace

CProgressDialog::CProgressDialog(CFolioweaveView& view)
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
  // The problems appear here as they come, so that a person can stop a build that goes wrong.
  m_pProblemCount = new QLabel(this);
  m_pProblemCount->setObjectName(QStringLiteral("problemCount"));
  m_pProblemCount->hide();
  layout->addWidget(m_pProblemCount);
  m_pProblemList = new QListWidget(this);
  m_pProblemList->setObjectName(QStringLiteral("problems"));
  m_pProblemList->setMinimumHeight(100);
  // Long paths wrap rather than hide behind a scroll bar.
  m_pProblemList->setWordWrap(true);
  m_pProblemList->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  m_pProblemList->hide();
  layout->addWidget(m_pProblemList, 1);
  m_pStopAtFirst = new QCheckBox(tr("&Stop at the first problem"), this);
  m_pStopAtFirst->setObjectName(QStringLiteral("stopAtFirst"));
  m_pStopAtFirst->setChecked(QSettings().value(QLatin1String(kStopAtFirstKey), false).toBool());
  m_bStopAtFirst.store(m_pStopAtFirst->isChecked());
  connect(m_pStopAtFirst, &QCheckBox::toggled, this, [this](bool bOn) {
    m_bStopAtFirst.store(bOn);
    QSettings().setValue(QLatin1String(kStopAtFirstKey), bOn);
    if (bOn && !m_problems.isEmpty()) AskWorkerToStop();
  });
  layout->addWidget(m_pStopAtFirst);
  m_pCancel = new QPushButton(tr("Cancel"), this);
  m_pCancel->setObjectName(QStringLiteral("cancel"));
  layout->addWidget(m_pCancel, 0, Qt::AlignHCenter);
  connect(m_pCancel, &QPushButton::clicked, this, &CProgressDialog::AskWorkerToStop);
}

CProgressDialog::~CProgressDialog() {
  // Only reached with a running worker when the view itself goes; it must not wait for us meanwhile.
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_bNoMoreQuestions = true;
  }
  m_answered.notify_all();
  m_runner.SetFinishedCallback(nullptr);
  m_runner.RequestCancel();
  m_runner.StopWorker();
}

void CProgressDialog::StartBuild(CFolioweaveDoc& doc, bool bView) {
  setWindowTitle(Q(BuildRunner::Caption(bView)));
  m_pBar->setRange(0, BuildRunner::StepCount(doc));
  m_pBar->setValue(0);
  // The Preferences as they are now; a change made while the build runs counts from the next.
  m_settings = ProgramSettings::Load();
  m_settings.ApplyTo(m_runner);
  m_runner.SetFinishedCallback([this] {
    QMetaObject::invokeMethod(
        this, [this] { OnWorkerEnded(); }, Qt::QueuedConnection);
  });
  m_runner.StartBuild(doc, bView);
}

void CProgressDialog::AskWorkerToStop() {
  if (m_bCancelling || m_bFinished) return;
  m_bCancelling = true;
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_bNoMoreQuestions = true;
  }
  m_answered.notify_all();
  m_runner.RequestCancel();
  m_pCancel->setEnabled(false);
  m_pCancel->setText(tr("Stopping..."));
}

void CProgressDialog::closeEvent(QCloseEvent* event) {
  event->ignore();
  AskWorkerToStop();
}

void CProgressDialog::OnWorkerEnded() {
  if (m_bFinished) return;
  m_bFinished = true;
  // The worker has made its last call; the join is immediate.
  m_runner.StopWorker();
  hide();
  const BuildJob& job = m_runner.Job();
  // A first page that could not be written leaves no gallery of this build to point to.
  if (job.m_status == BuildStatus::kCompleted && job.m_pDoc && !job.NotWritten(ViewPagePath(*job.m_pDoc)))
    AnnounceWrittenGallery(job);
  m_view.BuildEnded();
  if (!m_problems.isEmpty()) ShowProblems();
  // Queued notices of the worker still on their way are dropped with the object.
  deleteLater();
}

void CProgressDialog::AnnounceWrittenGallery(const BuildJob& job) {
  const QString folder = Q(SlashedPath(job.m_pDoc->m_strThumbDir));
  emit m_view.GalleryWritten(folder, Q(ViewPagePath(*job.m_pDoc)), job.m_bView);
  // View opens the first page itself.
  if (m_settings.m_bOpenFolder && !job.m_bView) m_view.OpenPage(folder);
}

void CProgressDialog::AddProblem(const QString& text) {
  m_problems << text;
  m_pProblemList->addItem(text);
  m_pProblemList->scrollToBottom();
  m_pProblemCount->setText(tr("%1 so far:").arg(ProblemCount(m_problems.size())));
  if (m_pProblemList->isHidden()) {
    m_pProblemCount->show();
    m_pProblemList->show();
    adjustSize();
  }
}

void CProgressDialog::ShowProblems() {
  const BuildJob& job = m_runner.Job();
  const QString count = ProblemCount(m_problems.size());
  QString text = tr("The gallery was built with %1.").arg(count);
  if (job.m_status == BuildStatus::kCancelled)
    text = tr("The build was stopped after %1; no page was written.").arg(count);
  else if (job.m_pDoc && job.NotWritten(ViewPagePath(*job.m_pDoc)))
    text = tr("The gallery could not be written: %1.").arg(count);
  QMessageBox box(QMessageBox::Critical, QStringLiteral("Folioweave"), text, QMessageBox::Ok, m_view.window());
  box.setTextFormat(Qt::PlainText);
  QStringList shown = m_problems.mid(0, kProblemsShown);
  if (m_problems.size() > kProblemsShown)
    shown << tr("... and %1 more.").arg(m_problems.size() - kProblemsShown);
  box.setInformativeText(shown.join(QLatin1Char('\n')));
  if (m_problems.size() > kProblemsShown) box.setDetailedText(m_problems.join(QLatin1Char('\n')));
  box.exec();
}

void CProgressDialog::Step() {
  QMetaObject::invokeMethod(
      this, [this] { m_pBar->setValue(m_pBar->value() + 1); }, Qt::QueuedConnection);
}

// The dialog closes on the worker's finished notice, which follows this one.
void CProgressDialog::Done() {}

OverwriteAnswer CProgressDialog::AskOverwrite(const std::string& caption, const std::string& text) {
  std::unique_lock<std::mutex> lock(m_mutex);
  if (m_bNoMoreQuestions) return OverwriteAnswer::kNo;
  m_answer.reset();
  QString qCaption = Q(caption);
  QString qText = Q(text);
  QMetaObject::invokeMethod(
      this, [this, qCaption, qText] { AskPendingQuestion(qCaption, qText); }, Qt::QueuedConnection);
  m_nPosted.fetch_add(1);
  m_answered.wait(lock, [this] { return m_answer.has_value() || m_bNoMoreQuestions; });
  return m_answer.value_or(OverwriteAnswer::kNo);
}

void CProgressDialog::AskPendingQuestion(const QString& caption, const QString& text) {
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_bNoMoreQuestions) return;
  }
  // No owner window, as the worker's own boxes have none.
  COverwriteDialog dialog(caption, text);
  dialog.exec();
  Answer(dialog.Answer());
}

void CProgressDialog::Answer(OverwriteAnswer answer) {
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_answer = answer;
  }
  m_answered.notify_all();
}

void CProgressDialog::ShowError(const std::string& text) {
  // One box per problem would stop the build for a click each; they are listed instead.
  if (m_bStopAtFirst.load()) m_runner.RequestCancel();
  QString problem = Q(text);
  QMetaObject::invokeMethod(
      this,
      [this, problem] {
        AddProblem(problem);
        if (m_bStopAtFirst.load()) AskWorkerToStop();
      },
      Qt::QueuedConnection);
  m_nPosted.fetch_add(1);
}

void CProgressDialog::OpenPage(const std::string& path) {
  CFolioweaveView* view = &m_view;
  QString page = Q(path);
  QMetaObject::invokeMethod(
      view, [view, page] { view->OpenPage(page); }, Qt::QueuedConnection);
}

}  // namespace fw
