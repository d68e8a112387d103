#include "cli/terminal_host.h"

#include <unistd.h>

#include <iostream>

#include "base/default_program.h"

namespace fw::cli {

TerminalHost::TerminalHost(OverwritePolicy policy, int nSteps)
    : m_policy(policy), m_bPromptable(isatty(0) && isatty(2)), m_bBar(isatty(2)), m_nSteps(nSteps) {
  // Without a terminal to answer on, asking means keeping what is there.
  if (m_policy == OverwritePolicy::kAsk && !m_bPromptable) m_policy = OverwritePolicy::kNone;
}

void TerminalHost::DrawBar() {
  if (!m_bBar) return;
  constexpr int kWidth = 40;
  int filled = m_nSteps > 0 ? m_nDone * kWidth / m_nSteps : kWidth;
  std::cerr << "\r[" << std::string(filled, '#') << std::string(kWidth - filled, ' ') << "] " << m_nDone
            << "/" << m_nSteps << std::flush;
}

void TerminalHost::ClearBar() {
  if (m_bBar) std::cerr << "\r\033[K" << std::flush;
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

int TerminalHost::AskOverwrite(const std::string& caption, const std::string& text) {
  std::lock_guard<std::mutex> lock(m_mutex);
  if (m_policy == OverwritePolicy::kAll) return kOverwriteYesToAll;
  if (m_policy == OverwritePolicy::kNone) return kOverwriteNoToAll;
  ClearBar();
  for (;;) {
    std::cerr << caption << ": " << text << " [y]es, yes to [a]ll, [n]o, n[o] to all: " << std::flush;
    std::string answer;
    if (!std::getline(std::cin, answer)) {
      std::cerr << "\n";
      return kOverwriteNo;  // closing the box any other way counts as No
    }
    if (answer == "y" || answer == "yes") return kOverwriteYes;
    if (answer == "a" || answer == "all") return kOverwriteYesToAll;
    if (answer == "n" || answer == "no" || answer.empty()) return kOverwriteNo;
    if (answer == "o" || answer == "none") return kOverwriteNoToAll;
  }
}

void TerminalHost::ShowError(const std::string& text) {
  std::lock_guard<std::mutex> lock(m_mutex);
  ClearBar();
  std::cerr << text << "\n";
  DrawBar();
}

void TerminalHost::OpenPage(const std::string& path) {
  if (OpenWithDefaultProgram(path)) return;
  std::lock_guard<std::mutex> lock(m_mutex);
  ClearBar();
  std::cerr << "Cannot start xdg-open; open " << path << " in a web browser\n";
}

}  // namespace fw::cli
