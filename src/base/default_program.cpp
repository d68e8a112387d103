#include "base/default_program.h"

#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>
#include <utility>

#include "base/file_system.h"

extern char** environ;

namespace fw {

namespace {

int OpenPidFd(pid_t pid) {
#ifdef SYS_pidfd_open
  int fd = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
  if (fd >= 0) return fd;
#else
  (void)pid;
#endif
  return -1;
}

}  // namespace

DefaultProgramRun::~DefaultProgramRun() { Release(); }

DefaultProgramRun::DefaultProgramRun(DefaultProgramRun&& other) noexcept { *this = std::move(other); }

DefaultProgramRun& DefaultProgramRun::operator=(DefaultProgramRun&& other) noexcept {
  if (this == &other) return *this;
  Release();
  m_nPid = std::exchange(other.m_nPid, -1);
  m_nPidFd = std::exchange(other.m_nPidFd, -1);
  m_state = std::exchange(other.m_state, State::kNotStarted);
  m_nExitStatus = std::exchange(other.m_nExitStatus, 0);
  return *this;
}

void DefaultProgramRun::Release() {
  if (m_nPidFd >= 0) close(m_nPidFd);
  m_nPidFd = -1;
  if (m_state == State::kRunning && m_nPid > 0) {
    // The browser may outlive the caller's interest; its exit is still collected.
    const pid_t pid = m_nPid;
    std::thread([pid] { waitpid(pid, nullptr, 0); }).detach();
  }
  m_nPid = -1;
  m_state = State::kNotStarted;
}

bool DefaultProgramRun::StartUrl(const std::string& url, std::string* err) {
  if (!url.empty() && url[0] == '-') {
    if (err) *err = "\"" + url + "\" is not a web address.";
    return false;
  }
  return Start(url, err);
}

bool DefaultProgramRun::StartFile(const std::string& path, std::string* err) {
  std::string native = NativePath(path);
  if (!native.empty() && native[0] == '-') native = "./" + native;
  return Start(native, err);
}

bool DefaultProgramRun::Start(const std::string& argument, std::string* err) {
  Release();
  const char* argv[] = {"xdg-open", argument.c_str(), nullptr};
  // A build blocks SIGINT and SIGTERM to wait for them; the program must not inherit that.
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
  pid_t child = 0;
  const int nError =
      posix_spawnp(&child, "xdg-open", nullptr, &attr, const_cast<char* const*>(argv), environ);
  posix_spawnattr_destroy(&attr);
  if (nError != 0) {
    if (err) {
      *err = nError == ENOENT ? std::string("xdg-open, the desktop's opener, is not installed.")
                              : "xdg-open cannot be started: " + std::string(std::strerror(nError)) + ".";
    }
    return false;
  }
  m_nPid = child;
  m_nPidFd = OpenPidFd(child);
  m_state = State::kRunning;
  return true;
}

DefaultProgramRun::State DefaultProgramRun::Poll() {
  if (m_state != State::kRunning) return m_state;
  int status = 0;
  const pid_t done = waitpid(m_nPid, &status, WNOHANG);
  if (done == 0) return m_state;
  if (done < 0) {
    if (errno == EINTR) return m_state;
    // Collected elsewhere (SIGCHLD ignored): its outcome is unknown, and nothing said it failed.
    m_state = State::kOpened;
  } else if (WIFEXITED(status) && WEXITSTATUS(status) == 0) {
    m_state = State::kOpened;
  } else {
    m_state = State::kFailed;
    m_nExitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  if (m_nPidFd >= 0) close(m_nPidFd);
  m_nPidFd = -1;
  return m_state;
}

DefaultProgramRun::State DefaultProgramRun::Wait(int nMs) {
  using Clock = std::chrono::steady_clock;
  const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(nMs);
  while (Poll() == State::kRunning) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0) break;
    if (m_nPidFd >= 0) {
      pollfd end{m_nPidFd, POLLIN, 0};
      poll(&end, 1, static_cast<int>(left));
    } else {
      // No pidfd on this system: look again in a while.
      std::this_thread::sleep_for(std::chrono::milliseconds(std::min<long long>(left, 10)));
    }
  }
  return m_state;
}

std::string DefaultProgramRun::FailureText() const {
  if (m_nExitStatus < 0) return "xdg-open, the desktop's opener, was stopped before it could open it.";
  const char* reason = nullptr;
  switch (m_nExitStatus) {
    case 1:
      reason = "The desktop's opener did not understand what it was asked to open";
      break;
    case 2:
      reason = "The file to open does not exist";
      break;
    case 3:
      reason = "The desktop has no program to open it";
      break;
    case 4:
      reason = "The program that should open it failed";
      break;
    default:
      reason = "The desktop's opener failed";
      break;
  }
  return std::string(reason) + " (xdg-open ended with status " + std::to_string(m_nExitStatus) + ").";
}

}  // namespace fw
