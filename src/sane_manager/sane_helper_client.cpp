/*
 * Each request is written to a child process over a socket pair and its letter queued in m_asked;
 * answers come back in the same order, so the front of that queue tells Handle what an incoming
 * message replies to. Pump polls the socket, Receive gathers bytes in m_in and cuts them into
 * messages, and Handle turns those into callbacks or, for Open, into fields that its waiting loop
 * checks. Failures after a successful start meet in Kill, which ends the child and settles
 * everything still owed. A request made after that goes through Start again, while ended children
 * wait in a process-wide list until Reap collects them.
 */
#include "sane_manager/sane_helper_client.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <thread>

extern char** environ;

namespace fw {
namespace {

constexpr const char* kHelperName = "folioweave-sane-helper";
constexpr int kSendTimeoutMs = 2000;

// Never negative, because poll takes a negative time-out as "wait for ever". Fractions are cut
// off, so 0.4 ms left gives 0 and counts as expired.
int MsUntil(SaneHelperClient::Clock::time_point t) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(t - SaneHelperClient::Clock::now());
  return static_cast<int>(std::max<int64_t>(0, left.count()));
}

// Helpers ended but not yet reaped; reaped without waiting whenever the client runs.
std::vector<pid_t>& Ended() {
  static std::vector<pid_t> pids;
  return pids;
}

void Reap() {
  auto& pids = Ended();
  // waitpid gives 0 while the child still runs, its pid once reaped and -1 when there is no such
  // child; the last two both drop the entry.
  pids.erase(std::remove_if(pids.begin(), pids.end(),
                            [](pid_t pid) { return ::waitpid(pid, nullptr, WNOHANG) != 0; }),
             pids.end());
}

}  // namespace

SaneHelperClient::SaneHelperClient(std::string helperPath)
    : m_strHelperPath(helperPath.empty() ? DefaultHelperPath() : std::move(helperPath)) {}

// Requests still owed get no callback here, unlike in Kill.
SaneHelperClient::~SaneHelperClient() {
  if (m_pid > 0) {
    // A helper at rest sees the socket close and ends; one stuck in a backend is ended.
    ::close(m_fd);
    // At most 20 rounds of 10 ms, so a stuck helper holds destruction up for about 200 ms.
    for (int waited = 0; waited < 200 && ::waitpid(m_pid, nullptr, WNOHANG) == 0; waited += 10)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    if (::kill(m_pid, 0) == 0 && ::waitpid(m_pid, nullptr, WNOHANG) == 0) {
      ::kill(m_pid, SIGKILL);
      Ended().push_back(m_pid);
    }
  }
  Reap();
}

// The environment variable wins when set and not empty. Otherwise the name is put beside the
// binary holding this function: /opt/a/lib/x.so gives /opt/a/lib/folioweave-sane-helper.
std::string SaneHelperClient::DefaultHelperPath() {
  const char* env = std::getenv("FOLIOWEAVE_SANE_HELPER");
  if (env && *env) return env;
  Dl_info info{};
  if (::dladdr(reinterpret_cast<void*>(&SaneHelperClient::DefaultHelperPath), &info) && info.dli_fname) {
    std::string path = info.dli_fname;
    const std::size_t slash = path.rfind('/');
    if (slash != std::string::npos) return path.substr(0, slash + 1) + kHelperName;
  }
  return kHelperName;
}

bool SaneHelperClient::Start(std::string* why) {
  if (m_pid > 0) return true;
  Reap();
  int sv[2];
  // Close-on-exec on both ends keeps them out of other programs this process starts; the helper
  // gets its end as descriptor 3 alone.
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sv) != 0) {
    *why = std::string("The scanner helper cannot be started: ") + std::strerror(errno);
    return false;
  }
  // Above 3, so that the dup2 to 3 in the child always clears close-on-exec.
  const int child = ::fcntl(sv[1], F_DUPFD_CLOEXEC, 10);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, child, 3);
  char fdArg[] = "3";
  char* argv[] = {const_cast<char*>(m_strHelperPath.c_str()), fdArg, nullptr};
  pid_t pid = -1;
  // posix_spawn returns its error number rather than setting errno, which is why rc is looked at
  // first below.
  const int rc = ::posix_spawn(&pid, m_strHelperPath.c_str(), &actions, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(sv[1]);
  if (child >= 0) ::close(child);
  if (rc != 0 || child < 0) {
    ::close(sv[0]);
    *why = "The scanner helper " + m_strHelperPath + " cannot be started: " + std::strerror(rc ? rc : errno);
    return false;
  }
  ::fcntl(sv[0], F_SETFL, ::fcntl(sv[0], F_GETFL) | O_NONBLOCK);
  m_fd = sv[0];
  m_pid = pid;
  m_in.clear();
  return true;
}

// Returns nothing: on failure Kill has already reported every owed request by the time this comes
// back. The one deadline covers the whole message, however many pieces it goes out in.
void SaneHelperClient::Send(const std::string& bytes) {
  std::size_t sent = 0;
  const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(kSendTimeoutMs);
  while (m_pid > 0 && sent < bytes.size()) {
    // MSG_NOSIGNAL turns a vanished helper into an error return; without it SIGPIPE could end the
    // whole program.
    const ssize_t n = ::send(m_fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
    if (n > 0) {
      sent += static_cast<std::size_t>(n);
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else if (n < 0 && errno == EAGAIN && MsUntil(deadline) > 0) {
      pollfd p{m_fd, POLLOUT, 0};
      ::poll(&p, 1, MsUntil(deadline));
    } else {
      Kill("The scanner helper stopped answering.");
    }
  }
}

void SaneHelperClient::List() {
  if (Listing()) return;
  std::string why;
  if (!Start(&why)) {
    if (m_onListed) m_onListed({}, why);
    return;
  }
  // Queued before sending, so that a Send that fails finds the request in m_asked and Kill reports
  // it. Open and Scan keep the same order.
  m_asked.push_back('L');
  Send(helper::Writer('L').Finish());
}

bool SaneHelperClient::Listing() const {
  return std::find(m_asked.begin(), m_asked.end(), 'L') != m_asked.end();
}

bool SaneHelperClient::Scanning() const {
  return std::find(m_asked.begin(), m_asked.end(), 'S') != m_asked.end();
}

bool SaneHelperClient::Open(const std::string& name, helper::DeviceOptions* options, std::string* why,
                            int timeoutMs) {
  // A scan still owed (one being cancelled) would hold the open up behind it; a helper that had to be
  // asked to stop is not worth waiting for.
  if (Scanning()) Kill("The scan was abandoned for another device.");
  if (!Start(why)) return false;
  m_bOpenAnswered = false;
  m_bOpened = false;
  // Handle writes through this pointer into the caller's object, so it is set for the length of
  // the wait and cleared before returning.
  m_pOpenOptions = options;
  m_strOpenWhy.clear();
  m_asked.push_back('O');
  Send(helper::Writer('O').Text(name).Finish());
  const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
  // Both ways out set the flag: Handle when the answer comes, Kill when the helper is lost,
  // including inside the Send above.
  while (!m_bOpenAnswered) {
    const int left = MsUntil(deadline);
    if (left == 0) {
      // Rounded up to whole seconds: 1500 ms is reported as 2.
      Kill("The scanner did not answer within " + std::to_string((timeoutMs + 999) / 1000) + " seconds.");
      break;
    }
    Pump(left);
  }
  m_pOpenOptions = nullptr;
  *why = m_strOpenWhy;
  return m_bOpened;
}

// 'Q' has no answer, so it must not be queued in m_asked, or later answers would be matched to the
// wrong request.
void SaneHelperClient::Close() {
  if (m_pid > 0) Send(helper::Writer('Q').Finish());
}

void SaneHelperClient::Scan(const std::string& name, const helper::ScanSettings& settings) {
  std::string why;
  if (!Start(&why)) {
    ScannedImage none;
    if (m_onScanned) m_onScanned(kFailed, none, why, false);
    return;
  }
  m_bCancelling = false;
  m_asked.push_back('S');
  helper::Writer w('S');
  w.Text(name);
  helper::PutSettings(w, settings);
  Send(w.Finish());
}

void SaneHelperClient::Cancel() {
  // A repeated cancel leaves the first deadline standing instead of pushing it back.
  if (!Scanning() || m_bCancelling) return;
  m_bCancelling = true;
  m_cancelDeadline = Clock::now() + std::chrono::milliseconds(kCancelGraceMs);
  // 'X' gets no answer of its own; the scan's answer settles it, and that may still be a picture
  // if the page was already complete.
  Send(helper::Writer('X').Finish());
}

void SaneHelperClient::Pump(int timeoutMs) {
  Reap();
  if (m_pid <= 0) return;
  if (m_bCancelling) {
    if (MsUntil(m_cancelDeadline) == 0) {
      Kill("The scanner stopped answering; the scan was abandoned.");
      return;
    }
    // Wakes in time for the cancel deadline: asked to wait 5000 ms with 300 left, it waits 300.
    timeoutMs = std::min(timeoutMs, MsUntil(m_cancelDeadline));
  }
  Receive(timeoutMs);
}

bool SaneHelperClient::Receive(int timeoutMs) {
  if (m_pid <= 0) return false;
  pollfd p{m_fd, POLLIN, 0};
  // A time-out or an interrupted poll is no failure; the helper still counts as present.
  if (::poll(&p, 1, timeoutMs) <= 0) return true;
  char buffer[64 * 1024];
  for (;;) {
    const ssize_t n = ::read(m_fd, buffer, sizeof(buffer));
    if (n > 0) {
      m_in.append(buffer, static_cast<std::size_t>(n));
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    // The socket is non-blocking, so EAGAIN means everything that had arrived is read. A read of
    // 0, the closed socket, falls through to Kill.
    if (n < 0 && errno == EAGAIN) break;
    Kill("The scanner helper ended unexpectedly.");
    return false;
  }
  char kind;
  std::string body;
  bool bad = false;
  while (m_pid > 0 && helper::TakeMessage(&m_in, &kind, &body, &bad)) Handle(kind, body);
  if (bad) Kill("The scanner helper sent something it should not.");
  return m_pid > 0;
}

void SaneHelperClient::Handle(char kind, const std::string& body) {
  helper::Reader r(body.data(), body.size());
  // Progress answers no request, so it leaves m_asked alone, and it is passed on just while a scan
  // is at the front.
  if (kind == 'p') {
    int32_t permille = 0;
    if (r.Int(&permille) && !m_asked.empty() && m_asked.front() == 'S' && m_onProgress)
      m_onProgress(permille);
    return;
  }
  if (m_asked.empty()) {
    Kill("The scanner helper answered what was not asked.");
    return;
  }
  const char asked = m_asked.front();
  // Taken off before any callback runs, so Listing and Scanning no longer count this request and a
  // callback may ask again.
  m_asked.pop_front();
  std::string why;
  int32_t noDocs = 0;
  if (kind == 'e' && r.Text(&why)) r.Int(&noDocs);
  switch (asked) {
    case 'L': {
      std::vector<SaneDeviceInfo> devices;
      if (kind == 'd' && !helper::GetDevices(r, &devices)) why = "The scanner helper's list was damaged.";
      if (m_onListed) m_onListed(devices, why);
      return;
    }
    case 'O':
      m_bOpenAnswered = true;
      m_bOpened = kind == 'o' && m_pOpenOptions && helper::GetOptions(r, m_pOpenOptions);
      m_strOpenWhy = m_bOpened     ? std::string()
                     : why.empty() ? "The scanner helper's answer was damaged."
                                   : why;
      return;
    case 'S': {
      // Without this the next Pump after the deadline would end a helper that had stopped in time.
      m_bCancelling = false;
      ScannedImage image;
      ScanEnd end = kind == 'c' ? kCancelled : kFailed;
      if (kind == 'i') {
        if (helper::GetImage(r, &image)) {
          end = kImage;
        } else {
          why = "The scanner helper's picture was damaged.";
        }
      }
      // The image is a local handed over by reference; a callback that wants to keep it must take
      // its contents before returning.
      if (m_onScanned) m_onScanned(end, image, why, noDocs != 0);
      return;
    }
  }
}

// Also works with no helper running, and then just settles what is owed.
void SaneHelperClient::Kill(const std::string& why) {
  if (m_pid > 0) {
    ::kill(m_pid, SIGKILL);
    Ended().push_back(m_pid);
    ::close(m_fd);
  }
  // All state is reset and the queue moved to a local before the callbacks, so one of them can
  // start a new helper without its request being failed in the loop below.
  m_pid = -1;
  m_fd = -1;
  m_in.clear();
  const bool cancelling = m_bCancelling;
  m_bCancelling = false;
  std::deque<char> owed;
  owed.swap(m_asked);
  for (char asked : owed) {
    if (asked == 'L' && m_onListed) m_onListed({}, why);
    if (asked == 'O') {
      m_bOpenAnswered = true;
      m_bOpened = false;
      m_strOpenWhy = why;
    }
    if (asked == 'S' && m_onScanned) {
      ScannedImage none;
      // A scan whose cancel was pending ends as cancelled even though the helper had to be killed.
      m_onScanned(cancelling ? kCancelled : kFailed, none, why, false);
    }
  }
  Reap();
}

}  // namespace fw
