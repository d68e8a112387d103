#pragma once

#include <QDialog>
#include <atomic>

#include "pipeline/build_host.h"
#include "pipeline/build_runner.h"

class QProgressBar;

namespace fw {

class CFolioweaveDoc;
class CFolioweaveView;

// The modeless progress dialog of a build: one step per image, Cancel, and the host through
// which the worker reaches the user. It owns the build (and so the job); when it closes it waits
// for the worker, tells the view, hides and deletes itself.
//
// Threads: the BuildHost calls come from the worker. Step, Done and OpenPage are queued to the UI
// thread and return at once; AskOverwrite and ShowError run their box on the UI thread through a
// blocking queued call, so the worker waits for the answer. Everything else runs on the UI thread.
class ProgressDialog : public QDialog, public BuildHost {
  Q_OBJECT

 public:
  explicit ProgressDialog(CFolioweaveView& view);
  ~ProgressDialog() override;

  void StartBuild(CFolioweaveDoc& doc, bool bView);
  // Cancel, Escape, closing the window and the build's end: stops the worker (waiting for it),
  // tells the view and closes.
  void OnCancel();

  QProgressBar* ProgressBar() const { return m_pBar; }

  // BuildHost
  void Step() override;
  void Done() override;
  int AskOverwrite(const std::string& caption, const std::string& text) override;
  void ShowError(const std::string& text) override;
  void OpenPage(const std::string& path) override;

 protected:
  void reject() override { OnCancel(); }
  void closeEvent(QCloseEvent* event) override;

 private:
  // A box of the worker was answered; a Cancel that came meanwhile goes ahead.
  void AnswerGiven();

  CFolioweaveView& m_view;
  QProgressBar* m_pBar = nullptr;
  BuildRunner m_runner;
  bool m_bClosing = false;
  // Boxes of the worker open on the UI thread; the worker cannot be waited for meanwhile.
  int m_nQuestionsOpen = 0;
  bool m_bCancelPending = false;
};

}  // namespace fw
