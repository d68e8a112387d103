#pragma once

#include <sys/types.h>

#include <chrono>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "sane_manager/helper_protocol.h"

namespace fw {

// The manager's end of its SANE helper process (sane_helper_main.cpp): starts it when first needed,
// sends requests and hands the answers to callbacks, and ends it (SIGKILL) when it stops answering; the
// next request starts a new one. Nothing here waits without a bound: Open waits at most its time-out,
// everything else returns at once and answers come through Pump.
//
// Thread contract: one thread (the UI thread) for everything; the callbacks run inside Pump or Open.
class SaneHelperClient {
 public:
  enum ScanEnd { kImage, kCancelled, kFailed };
  using Clock = std::chrono::steady_clock;

  // How long a cancelled scan may take to stop before its helper is ended.
  static constexpr int kCancelGraceMs = 800;

  // `helperPath` empty: the helper beside the library this code is linked into, or
  // $FOLIOWEAVE_SANE_HELPER when set.
  explicit SaneHelperClient(std::string helperPath = std::string());
  ~SaneHelperClient();
  SaneHelperClient(const SaneHelperClient&) = delete;
  SaneHelperClient& operator=(const SaneHelperClient&) = delete;

  static std::string DefaultHelperPath();

  // Asks for the device list unless one is on its way; OnListed hears it (empty with a reason when the
  // helper could not list).
  void List();
  bool Listing() const;
  std::function<void(const std::vector<SaneDeviceInfo>&, const std::string& why)> m_onListed;

  // Opens a device in the helper and describes it; waits at most timeoutMs (answers to earlier
  // requests are handled meanwhile). A helper that does not answer in time is ended.
  bool Open(const std::string& name, helper::DeviceOptions* options, std::string* why, int timeoutMs);
  void Close();

  // Starts one page; OnProgress (permille) and then OnScanned hear how it goes.
  void Scan(const std::string& name, const helper::ScanSettings& settings);
  // Asks the running scan to stop; a helper that has not stopped after kCancelGraceMs is ended.
  void Cancel();
  bool Scanning() const;
  std::function<void(int permille)> m_onProgress;
  std::function<void(ScanEnd end, ScannedImage& image, const std::string& why, bool noDocs)> m_onScanned;

  // Handles what the helper has sent and the cancel deadline; waits up to timeoutMs for something to
  // arrive (0: not at all).
  void Pump(int timeoutMs);
  // Ends the helper now; whatever it was asked fails (a scan as cancelled).
  void Kill(const std::string& why);
  pid_t Pid() const { return m_pid; }

 private:
  bool Start(std::string* why);
  void Send(const std::string& bytes);
  // Reads and handles what has arrived; false when the helper has gone.
  bool Receive(int timeoutMs);
  void Handle(char kind, const std::string& body);

  std::string m_strHelperPath;
  pid_t m_pid = -1;
  int m_fd = -1;
  std::string m_in;
  std::deque<char> m_asked;  // 'L', 'O', 'S': the answers still owed, in order
  bool m_bOpenAnswered = false;
  bool m_bOpened = false;
  helper::DeviceOptions* m_pOpenOptions = nullptr;
  std::string m_strOpenWhy;
  bool m_bCancelling = false;
  Clock::time_point m_cancelDeadline;
};

}  // namespace fw
