#pragma once

#include <QDialog>
#include <QStringList>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <optional>

#include "pipeline/build_host.h"
#include "pipeline/build_runner.h"
#include "ui/program_settings.h"

class QCheckBox;
class QLabel;
class QListWidget;
class QProgressBar;
class QPushButton;

namespace fw {

class CFolioweaveDoc;
class CFolioweaveView;

// The modeless progress dialog of a build: one step per image, Cancel, the build's problems as they
// come, and the host through which the worker reaches the user. It owns the build (and so the job).
// Cancel only asks the worker to stop; the dialog closes when the worker's finished notice arrives,
// then tells the view and shows the problems, if any, in one box.
//
// Threads: the BuildHost calls come from the worker. Step, Done, ShowError and OpenPage are queued to
// the UI thread and return at once. AskOverwrite queues its box and waits for the answer on a
// condition of its own, which a cancel ends too (as No). The UI thread never waits for the worker,
// except in the destructor, which first makes sure the worker no longer waits for it.
class CProgressDialog : public QDialog, public BuildHost {
  Q_OBJECT

 public:
  explicit CProgressDialog(CFolioweaveView& view);
  ~CProgressDialog() override;

  void StartBuild(CFolioweaveDoc& doc, bool bView);
  // Cancel, Escape, closing the window and Stop at the first problem: asks the worker to stop after its
  // current image, and only asks. Questions it has not yet shown are answered No; the dialog closes in
  // OnWorkerEnded.
  void AskWorkerToStop();
  bool IsCancelling() const { return m_bCancelling; }

  QProgressBar* ProgressBar() const { return m_pBar; }
  // The problems reported so far, in order.
  const QStringList& Problems() const { return m_problems; }
  // How many errors and questions the worker has handed over so far (any thread).
  int MessagesPosted() const { return m_nPosted.load(); }

  // BuildHost
  void Step() override;
  void Done() override;
  OverwriteAnswer AskOverwrite(const std::string& caption, const std::string& text) override;
  void ShowError(const std::string& text) override;
  void OpenPage(const std::string& path) override;

 protected:
  void reject() override { AskWorkerToStop(); }
  void closeEvent(QCloseEvent* event) override;

 private:
  // UI thread: the worker has ended, the build completed or stopped (its last act queued this). Closes
  // the dialog, tells the view and shows the problems.
  void OnWorkerEnded();
  // A completed build: the status bar's notice and, when asked for, the opened folder.
  void AnnounceWrittenGallery(const BuildJob& job);
  void AddProblem(const QString& text);
  // UI thread: shows the question the worker waits on, unless the build is being cancelled.
  void AskPendingQuestion(const QString& caption, const QString& text);
  void Answer(OverwriteAnswer answer);
  // The box that ends a build with problems: their count and the whole list.
  void ShowProblems();

  CFolioweaveView& m_view;
  QProgressBar* m_pBar = nullptr;
  QPushButton* m_pCancel = nullptr;
  QLabel* m_pProblemCount = nullptr;
  QListWidget* m_pProblemList = nullptr;
  QCheckBox* m_pStopAtFirst = nullptr;
  BuildRunner m_runner;
  ProgramSettings m_settings;  // as they were when the build started
  bool m_bCancelling = false;
  bool m_bFinished = false;
  QStringList m_problems;
  std::atomic<int> m_nPosted{0};
  std::atomic<bool> m_bStopAtFirst{false};

  // The worker's wait for an answer. Guarded by m_mutex.
  std::mutex m_mutex;
  std::condition_variable m_answered;
  std::optional<OverwriteAnswer> m_answer;
  bool m_bNoMoreQuestions = false;
};

}  // namespace fw
