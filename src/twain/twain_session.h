#pragma once

#include <string>

#include "twain/twain_host.h"
#include "twain/twain_protocol.h"

namespace fw {

// The application's side of TWAIN: loads a Data Source Manager library at run time, lets the user choose a
// source, enables it with its own window, filters the application's events through it and performs native
// transfers, handing each packed DIB to the host. CurrentState() follows the TWAIN states: 3 manager open, 4
// source open, 5 and up source enabled; only the protocol calls below change it.
//
// The manager is found at, in this order: $FOLIOWEAVE_TWAIN_DSM when set and not empty, the path given to
// SetManagerPath (a setting of the front end), or kManagerFileName beside the running program. Without a
// manager every command is inert and silent.
//
// Thread contract: user-interface thread only. ProcessEvent is called for every event of the application's
// loop and is re-entered from the host's modal dialogs while TransferImages waits for ImageAcquired.
class TwainSession {
 public:
  static constexpr const char* kManagerFileName = "libfolioweave_sane_manager.so";
  static constexpr const char* kManagerEnvironment = "FOLIOWEAVE_TWAIN_DSM";

  enum MessageMode { kPlain, kStatusBox };
  // TWAIN states 1 and 2, 3, 4, and 5 and up, in that order.
  enum class State { kClosed, kManagerOpen, kSourceOpen, kSourceEnabled };

  struct CodeName {
    const char* m_szText;
    TW_UINT16 m_nCode;
  };

  TwainSession();
  ~TwainSession();
  TwainSession(const TwainSession&) = delete;
  TwainSession& operator=(const TwainSession&) = delete;

  // The application's identity as TWAIN 1.7 wants it announced.
  static TW_IDENTITY ApplicationIdentity();

  // An empty path restores the default.
  void SetManagerPath(const std::string& path) { m_strManagerPath = path; }
  std::string ManagerPath() const;

  // Copies the identity, keeps the window (handed to the manager as the parent of its windows; the host
  // gets the messages) and starts the probe for a source. True when the probe has already found one.
  bool Initialize(const TW_IDENTITY& identity, TW_HANDLE window, TwainHost* host);
  // The probe asks the manager for its default source. A manager that lists its devices in the background
  // answers TWCC_STILLLISTING until it is done, so the front end calls this again (from a timer, never in
  // a loop) while it returns true. Each call returns at once; when the probe ends, the host hears
  // SourceAvailabilityChanged.
  bool ContinueProbe();
  bool ProbePending() const { return m_bProbing; }

  State CurrentState() const { return m_state; }
  bool IsManagerOpen() const { return m_state >= State::kManagerOpen; }
  bool IsSourceOpen() const { return m_state >= State::kSourceOpen; }
  bool IsSourceEnabled() const { return m_state == State::kSourceEnabled; }
  // The manager library is loaded (it is only while the manager is open).
  bool IsManagerLoaded() const { return m_hManager != nullptr; }
  // An Acquire is under way, so a transfer the source offers is taken.
  bool IsAcquiring() const { return m_bAcquiring; }
  // The probe or the last selection found a source that Acquire can open.
  bool IsSourceAvailable() const { return m_bAvailable; }
  // The source to open: the one chosen, or none (Id 0), which opens the manager's default.
  const TW_IDENTITY& SourceIdentity() const { return m_sourceId; }

  void SelectSourceCommand();
  void AcquireCommand();
  // True when the event was the source's; the application then drops it. `event` is whatever the
  // application's loop carries; the manager defines what it recognises.
  bool ProcessEvent(TW_MEMREF event);
  // At the end of the run: asks once whether to close what is still open.
  void ConfirmClose();

  bool LoadManager();
  bool CloseManager();
  bool OpenSource();
  bool CloseSource();
  bool EnableSource();
  bool DisableSource();
  TW_UINT16 SelectSource();
  TW_UINT16 SetTransferMechanism();
  bool TransferImages();
  bool EndSession();
  TW_UINT16 CallManager(TW_IDENTITY* destination, TW_UINT32 group, TW_UINT16 dataType, TW_UINT16 message,
                        TW_MEMREF data);
  bool ShowTwainMessage(MessageMode mode, TW_UINT16 returnCode, const std::string& text,
                        const std::string& captionOrOperation);

  // Test seams: stand in for what only a manager and a source can make happen.
  // As if the probe had ended so, without telling the host.
  void SetAvailableForTest(bool available) { m_bAvailable = available; }
  // As if the last failed call's status had this condition code.
  void SetConditionCodeForTest(TW_UINT16 code) { m_status.ConditionCode = code; }

 private:
  // Counts the commands under way (they nest through modal windows), which the probe must not disturb.
  struct CommandScope {
    explicit CommandScope(int& depth) : m_depth(++depth) {}
    ~CommandScope() { --m_depth; }
    int& m_depth;
  };
  void SetAvailable(bool available);
  void Notify(GlobalHandle dib);
  static const char* CodeText(const CodeName* names, int count, TW_UINT16 code);

  bool m_bAvailable = false;
  TW_HANDLE m_hWnd = nullptr;
  TW_USERINTERFACE m_ui{};
  TW_IDENTITY m_appId{};
  TW_IDENTITY m_sourceId{};
  DSMENTRYPROC m_pfnEntry = nullptr;
  TW_STATUS m_status{};
  // The manager's words for the last failure (DAT_STATUSUTF8), empty when it gave none.
  std::string m_strStatusText;
  static const CodeName m_returnCodeNames[10];
  static const CodeName m_conditionCodeNames[14];
  State m_state = State::kClosed;
  void* m_hManager = nullptr;
  bool m_bAcquiring = false;
  TwainHost* m_pHost = nullptr;
  std::string m_strManagerPath;
  bool m_bProbing = false;
  int m_nCommandDepth = 0;
};

}  // namespace fw
