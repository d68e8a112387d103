#pragma once

#include <string>

namespace fw {

// One run of the desktop's opener, xdg-open, on a file or a URL: the one way the program hands
// something to the desktop's default program. xdg-open is spawned directly, never through a shell,
// with the target as its one argument, so that no name or URL (spaces, ";", quotes) can become a
// command or another argument, and it starts with no signal blocked whatever the caller blocks.
//
// xdg-open either hands the target over and exits (0 when a program took it, 1 to 4 when not) or,
// without a desktop session, runs the program itself until it is closed; so a caller waits for its
// outcome only with a bound (Wait) or not at all (Poll, EndDescriptor), and treats a run still going
// after a while as taken. A run dropped while still going is collected by a thread of its own, so it
// leaves no zombie.
//
// Threads: one object is used by one thread at a time.
class DefaultProgramRun {
 public:
  enum class State {
    kNotStarted,
    kRunning,
    kOpened,  // exited 0
    kFailed,  // exited with another status, or was ended by a signal
  };

  DefaultProgramRun() = default;
  ~DefaultProgramRun();
  DefaultProgramRun(DefaultProgramRun&& other) noexcept;
  DefaultProgramRun& operator=(DefaultProgramRun&& other) noexcept;
  DefaultProgramRun(const DefaultProgramRun&) = delete;
  DefaultProgramRun& operator=(const DefaultProgramRun&) = delete;

  // Starts xdg-open on a URL. A target that would read as an option (a leading "-") is refused.
  // False, with *err saying why in plain words, when it cannot start.
  bool StartUrl(const std::string& url, std::string* err);
  // Starts xdg-open on a file or folder, the path put in native form (and "./" before a relative
  // one that begins with "-").
  bool StartFile(const std::string& path, std::string* err);

  // Whether it still runs, else how it ended; never waits.
  State Poll();
  // Waits at most nMs for it to end; kRunning when it still runs then.
  State Wait(int nMs);
  State CurrentState() const { return m_state; }

  // Readable once the run has ended (a pidfd), for an event loop to watch; -1 when the system has
  // none, and then the caller polls.
  int EndDescriptor() const { return m_nPidFd; }
  int ProcessId() const { return m_nPid; }
  // kFailed: the exit status, or -1 when a signal ended it.
  int ExitStatus() const { return m_nExitStatus; }
  // kFailed, for a person: what went wrong, in plain words.
  std::string FailureText() const;

 private:
  bool Start(const std::string& argument, std::string* err);
  void Release();

  int m_nPid = -1;
  int m_nPidFd = -1;
  State m_state = State::kNotStarted;
  int m_nExitStatus = 0;
};

}  // namespace fw
