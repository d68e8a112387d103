#pragma once

#include <mutex>
#include <string>

#include "base/default_program.h"
#include "pipeline/build_host.h"

namespace fw::cli {

// The build's host on a terminal: messages on stderr, the overwrite question as a prompt, a
// progress bar on stderr when it is a terminal, pages opened with xdg-open.
//
// Called on the build worker; the main thread only waits for signals meanwhile.
class TerminalHost : public BuildHost {
 public:
  TerminalHost(OverwriteMode policy, int nSteps);

  void Step() override;
  void Done() override;
  OverwriteAnswer AskOverwrite(const std::string& caption, const std::string& text) override;
  void ShowError(const std::string& text) override;
  void OpenPage(const std::string& path) override;

  // Clears the progress bar's line before the program's last words.
  void EndProgress();
  // "ask" was asked for and acts as "none" because there is no terminal to answer on.
  bool KeptForWantOfTerminal() const { return m_bAskWithoutTerminal; }
  // After a build that opened a page: says so when the opener failed at once (xdg-open found no
  // browser); one still running after a short while is taken to have started one.
  void ReportViewer();

 private:
  void DrawBar();
  void ClearBar();

  OverwriteMode m_policy;
  bool m_bPromptable;  // stdin and stderr are terminals
  bool m_bBar;         // stderr is a terminal
  bool m_bAskWithoutTerminal = false;
  DefaultProgramRun m_viewer;  // the opener started for --view
  std::string m_strViewedPage;
  int m_nSteps;
  int m_nDone = 0;
  std::mutex m_mutex;
};

}  // namespace fw::cli
