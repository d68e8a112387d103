#include "cli/terminal_host.h"

#include <signal.h>
#include <spawn.h>
#include <unistd.h>

#include <iostream>

extern char** environ;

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
  // Spawned directly, never through a shell, so that no file name can become a command.
  const char* argv[] = {"xdg-open", path.c_str(), nullptr};
  // The build blocks SIGINT and SIGTERM to wait for them; the browser must not inherit that.
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  sigset_t none, defaults;
  sigemptyset(&none);
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGINT);
  sigaddset(&defaults, SIGTERM);
  posix_spawnattr_setsigmask(&attr, &none);
  posix_spawnattr_setsigdefault(&attr, &defaults);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
  pid_t pid = 0;
  int failed = posix_spawnp(&pid, "xdg-open", nullptr, &attr, const_cast<char* const*>(argv), environ);
  posix_spawnattr_destroy(&attr);
  if (failed != 0) {
    std::lock_guard<std::mutex> lock(m_mutex);
    ClearBar();
    std::cerr << "Cannot start xdg-open; open " << path << " in a web browser\n";
    return;
  }
  // Not waited for: without a desktop session xdg-open runs the browser itself until it is closed.
}

}  // namespace fw::cli
