// folioweave-sane-helper: the manager's SANE side, in a process of its own, so that a backend that hangs
// or crashes costs one scan and never the program: the manager ends this process when it stops answering
// and starts another. It serves the requests of helper_protocol.h on the socket given as its one
// argument (a file descriptor number), one at a time, and ends when the socket closes.
#include <poll.h>
#include <sane/saneopts.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <csignal>
#include <cstdlib>
#include <deque>
#include <string>

#include "sane_manager/helper_protocol.h"
#include "sane_manager/sane_backend.h"
#include "sane_manager/sane_device.h"

// SANE's backends keep memory until the process ends (the test backend among them); the helper's end is
// the process's end, so that is not reported.
extern "C" const char* __lsan_default_suppressions() { return "leak:libsane\n"; }

namespace fw {
namespace {

class Helper {
 public:
  explicit Helper(int fd) : m_fd(fd) {}
  int Run();

 private:
  bool Send(helper::Writer& w);
  bool Fail(const std::string& why, bool noDocs = false) {
    helper::Writer w('e');
    w.Text(why).Int(noDocs);
    return Send(w);
  }
  // Reads what the socket has; blocks when `wait`. False when it has closed.
  bool Fill(bool wait);
  bool Serve(char kind, const std::string& body);
  bool Open(const std::string& name);
  helper::DeviceOptions Describe() const;
  void Apply(const helper::ScanSettings& s);
  bool Scan(const std::string& name, const helper::ScanSettings& s);

  int m_fd;
  std::string m_in;
  std::deque<std::pair<char, std::string>> m_waiting;
  SaneBackend m_sane;
  SaneDevice m_device;
};

bool Helper::Send(helper::Writer& w) {
  const std::string bytes = w.Finish();
  std::size_t sent = 0;
  while (sent < bytes.size()) {
    const ssize_t n = ::write(m_fd, bytes.data() + sent, bytes.size() - sent);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    sent += static_cast<std::size_t>(n);
  }
  return true;
}

bool Helper::Fill(bool wait) {
  pollfd p{m_fd, POLLIN, 0};
  if (::poll(&p, 1, wait ? -1 : 0) <= 0) return true;
  char buffer[4096];
  const ssize_t n = ::read(m_fd, buffer, sizeof(buffer));
  if (n == 0 || (n < 0 && errno != EINTR && errno != EAGAIN)) return false;
  if (n > 0) m_in.append(buffer, static_cast<std::size_t>(n));
  // Split off whole messages now, so that a cancel is seen while a scan runs.
  char kind;
  std::string body;
  bool bad = false;
  while (helper::TakeMessage(&m_in, &kind, &body, &bad)) m_waiting.emplace_back(kind, std::move(body));
  return !bad;
}

int Helper::Run() {
  std::string why;
  const bool ready = m_sane.Init(&why);
  for (;;) {
    while (m_waiting.empty()) {
      if (!Fill(true)) return 0;
    }
    auto [kind, body] = std::move(m_waiting.front());
    m_waiting.pop_front();
    if (!ready && kind != 'X' && kind != 'Q') {
      if (!Fail("SANE could not start: " + why)) return 0;
      continue;
    }
    if (!Serve(kind, body)) return 0;
  }
}

bool Helper::Serve(char kind, const std::string& body) {
  helper::Reader r(body.data(), body.size());
  switch (kind) {
    case 'L': {
      helper::Writer w('d');
      helper::PutDevices(w, m_sane.Devices());
      return Send(w);
    }
    case 'O': {
      std::string name;
      if (!r.Text(&name)) return false;
      if (!Open(name)) return true;
      helper::Writer w('o');
      helper::PutOptions(w, Describe());
      return Send(w);
    }
    case 'S': {
      std::string name;
      helper::ScanSettings s;
      if (!r.Text(&name) || !helper::GetSettings(r, &s)) return false;
      return Scan(name, s);
    }
    case 'Q':
      m_device.Close();
      return true;
    case 'X':
      return true;  // nothing is scanning
  }
  return false;
}

bool Helper::Open(const std::string& name) {
  if (m_device.IsOpen() && m_device.Name() == name) return true;
  std::string why;
  if (!m_device.Open(name, &why)) {
    Fail(why);
    return false;
  }
  return true;
}

helper::DeviceOptions Helper::Describe() const {
  helper::DeviceOptions o;
  o.m_modes = m_device.Modes();
  o.m_strMode = m_device.Mode();
  const SaneDevice::Resolutions r = m_device.ResolutionChoices();
  o.m_resolutions = {r.m_bRange, r.m_nMin, r.m_nMax, r.m_nStep, r.m_values};
  o.m_nResolution = m_device.Resolution();
  o.m_sources = m_device.StringChoices(SANE_NAME_SCAN_SOURCE);
  o.m_strSource = m_device.StringValue(SANE_NAME_SCAN_SOURCE);
  double l0, l1, t0, t1, r0, r1, b0, b1;
  o.m_bArea = m_device.NumberRange(SANE_NAME_SCAN_TL_X, &l0, &l1) &&
              m_device.NumberRange(SANE_NAME_SCAN_TL_Y, &t0, &t1) &&
              m_device.NumberRange(SANE_NAME_SCAN_BR_X, &r0, &r1) &&
              m_device.NumberRange(SANE_NAME_SCAN_BR_Y, &b0, &b1) &&
              m_device.GetNumber(SANE_NAME_SCAN_TL_X, &o.m_area.m_dLeft) &&
              m_device.GetNumber(SANE_NAME_SCAN_TL_Y, &o.m_area.m_dTop) &&
              m_device.GetNumber(SANE_NAME_SCAN_BR_X, &o.m_area.m_dRight) &&
              m_device.GetNumber(SANE_NAME_SCAN_BR_Y, &o.m_area.m_dBottom);
  if (o.m_bArea) {
    o.m_bed = {l0, t0, r1, b1};
    o.m_bPixels = m_device.AreaInPixels();
  }
  o.m_bPreview = m_device.HasOption(SANE_NAME_PREVIEW);
  return o;
}

void Helper::Apply(const helper::ScanSettings& s) {
  // Source and mode first: they may change which resolutions and areas the device offers.
  if (!s.m_strSource.empty()) m_device.SetStringOption(SANE_NAME_SCAN_SOURCE, s.m_strSource);
  if (!s.m_strMode.empty()) m_device.SetMode(s.m_strMode);
  if (s.m_nResolution > 0) m_device.SetResolution(s.m_nResolution);
  if (s.m_bArea) {
    // The far corner first to its widest, so that no corner is ever refused for crossing the other.
    double max = 0, min = 0;
    if (m_device.NumberRange(SANE_NAME_SCAN_BR_X, &min, &max)) m_device.SetNumber(SANE_NAME_SCAN_BR_X, max);
    if (m_device.NumberRange(SANE_NAME_SCAN_BR_Y, &min, &max)) m_device.SetNumber(SANE_NAME_SCAN_BR_Y, max);
    m_device.SetNumber(SANE_NAME_SCAN_TL_X, s.m_area.m_dLeft);
    m_device.SetNumber(SANE_NAME_SCAN_TL_Y, s.m_area.m_dTop);
    m_device.SetNumber(SANE_NAME_SCAN_BR_X, s.m_area.m_dRight);
    m_device.SetNumber(SANE_NAME_SCAN_BR_Y, s.m_area.m_dBottom);
  }
  if (m_device.HasOption(SANE_NAME_PREVIEW)) m_device.SetNumberOption(SANE_NAME_PREVIEW, s.m_bPreview);
}

bool Helper::Scan(const std::string& name, const helper::ScanSettings& s) {
  if (!Open(name)) return true;
  if (s.m_bApply) Apply(s);
  int sent = -1;
  bool alive = true;
  ScannedImage image;
  std::string why;
  const SaneDevice::ScanResult result = m_device.Scan(&image, &why, [&](double done) {
    const int permille = static_cast<int>(std::lround(done * 1000));
    if (permille != sent && alive) {
      sent = permille;
      helper::Writer w('p');
      w.Int(permille);
      alive = Send(w);
    }
    // A cancel waits behind nothing: it is looked for after every block.
    alive = alive && Fill(false);
    for (auto it = m_waiting.begin(); it != m_waiting.end();) {
      if (it->first == 'X') {
        m_device.Cancel();
        it = m_waiting.erase(it);
      } else {
        ++it;
      }
    }
    if (!alive) m_device.Cancel();
  });
  if (!alive) return false;
  // A cancel that came after the last block is spent with this scan.
  for (auto it = m_waiting.begin(); it != m_waiting.end();)
    it = it->first == 'X' ? m_waiting.erase(it) : it + 1;
  if (result == SaneDevice::kCancelled) {
    helper::Writer w('c');
    return Send(w);
  }
  if (result == SaneDevice::kFailed) return Fail(why, m_device.OutOfDocuments());
  helper::Writer w('i');
  helper::PutImage(w, image);
  return Send(w);
}

}  // namespace
}  // namespace fw

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  // Never outlive the program, even when a backend hangs where the closed socket cannot be seen.
  ::prctl(PR_SET_PDEATHSIG, SIGKILL);
  if (::getppid() == 1) return 0;
  ::signal(SIGPIPE, SIG_IGN);
  const int fd = std::atoi(argv[1]);
  return fw::Helper(fd).Run();
}
