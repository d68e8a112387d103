#include "cli/terminal_host.h"

#include <unistd.h>

#include <iostream>
#include <utility>

#include "base/ascii_case.h"
#include "base/default_program.h"
#include "cli/terminal_text.h"

namespace fw::cli {

TerminalHost::TerminalHost(OverwriteMode policy, int nSteps)
    : m_policy(policy), m_bPromptable(isatty(0) && isatty(2)), m_bBar(isatty(2)), m_nSteps(nSteps) {
  // Without a terminal to answer on, asking means keeping what is there.
  if (m_policy == OverwriteMode::kAsk && !m_bPromptable) {
    m_policy = OverwriteMode::kNone;
    m_bAskWithoutTerminal = true;
  }
}

// DrawBar and ClearBar do not lock: their callers already hold m_mutex, and locking it twice in
// one thread is not allowed.
void TerminalHost::DrawBar() {
  if (!m_bBar) return;
  constexpr int kWidth = 40;
  // With 3 of 8 steps done, 15 of the 40 cells are filled. Zero steps shows a full bar and avoids
  // dividing by zero.
  int filled = m_nSteps > 0 ? m_nDone * kWidth / m_nSteps : kWidth;
  RawErrors() << "\r[" << std::string(filled, '#') << std::string(kWidth - filled, ' ') << "] " << m_nDone
              << "/" << m_nSteps << std::flush;
}

void TerminalHost::ClearBar() {
  // Returns to the first column and erases to the end of the line, so a shorter message leaves no
  // remains of the bar.
  if (m_bBar) RawErrors() << "\r\033[K" << std::flush;
}

void TerminalHost::Step() {
  std::lock_guard<std::mutex> lock(m_mutex);
  ++m_nDone;
  DrawBar();
}

void TerminalHost::Done() {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_nDone = m_nSteps;
  DrawBar();
}

void TerminalHost::EndProgress() {
  std::lock_guard<std::mutex> lock(m_mutex);
  ClearBar();
}

OverwriteAnswer TerminalHost::AskOverwrite(const std::string& caption, const std::string& text) {
  std::lock_guard<std::mutex> lock(m_mutex);
  if (m_policy == OverwriteMode::kAll) return OverwriteAnswer::kYesToAll;
  if (m_policy == OverwriteMode::kNone) return OverwriteAnswer::kNoToAll;
  ClearBar();
  std::cerr << caption << ": " << text << "\n";
  for (;;) {
    std::cerr << "[y]es, yes to [a]ll, [n]o, n[o] to all: " << std::flush;
    std::string answer;
    if (!std::getline(std::cin, answer)) {
      // End of input answers every question to come, as closing a stream of answers means.
      std::cerr << "\nNo To All\n";
      m_policy = OverwriteMode::kNone;
      return OverwriteAnswer::kNoToAll;
    }
    answer = AsciiLower(answer);
    if (answer == "y" || answer == "yes") return OverwriteAnswer::kYes;
    if (answer == "a" || answer == "all" || answer == "yes to all") return OverwriteAnswer::kYesToAll;
    if (answer == "n" || answer == "no" || answer.empty()) return OverwriteAnswer::kNo;
    if (answer == "o" || answer == "none" || answer == "no to all") return OverwriteAnswer::kNoToAll;
    std::cerr << "Please answer y to overwrite it, a to overwrite it and every other, n (or Enter) to keep "
                 "it, or o to keep it and every other.\n";
  }
}

void TerminalHost::ShowError(const std::string& text) {
  std::lock_guard<std::mutex> lock(m_mutex);
  ClearBar();
  std::cerr << text << "\n";
  DrawBar();
}

void TerminalHost::OpenPage(const std::string& path) {
  DefaultProgramRun viewer;
  bool started = viewer.StartFile(path, nullptr);
  std::lock_guard<std::mutex> lock(m_mutex);
  if (started) {
    m_viewer = std::move(viewer);
    m_strViewedPage = path;
    return;
  }
  ClearBar();
  std::cerr << "Cannot start xdg-open; open " << path << " in a web browser\n";
}

void TerminalHost::ReportViewer() {
  // xdg-open that finds a program hands over within moments, or runs it for as long as it is open.
  if (m_viewer.Wait(2000) != DefaultProgramRun::State::kFailed) return;
  const int nStatus = m_viewer.ExitStatus();
  std::cerr << "Cannot open " << m_strViewedPage << " in a web browser: xdg-open "
            << (nStatus >= 0 ? "failed with status " + std::to_string(nStatus) : std::string("was ended"))
            << "; open the page in a browser yourself\n";
}

}  // namespace fw::cli
