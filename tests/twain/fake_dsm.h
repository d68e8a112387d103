#pragma once

#include <functional>
#include <string>
#include <vector>

#include "twain/twain_protocol.h"

namespace fw::test {

// The script and the record of the fake manager (tests/twain/fake_dsm.cpp), reached by the tests with
// dlsym("FakeDsm") on the same library the session loads. Events given to ProcessEvent point to a
// TW_UINT16: 0 is an event of the application's own, any other value a source event with that message.
struct FakeDsm {
  // Script.
  bool m_bHasSource = true;         // a default source exists
  bool m_bCancelSelection = false;  // MSG_USERSELECT ends with TWRC_CANCEL
  std::string m_strSelect = "Fake Scanner B";
  std::string m_strDefault = "Fake Scanner A";  // becomes the selection, as a manager keeps it
  int m_nImagesPerScan = 1;                     // transfers pending after MSG_XFERREADY
  TW_UINT16 m_nTransferResult = TWRC_XFERDONE;  // every native transfer's return code
  bool m_bFailCloseManager = false;
  int m_nListingAnswers = 0;  // MSG_GETDEFAULTs answered TWCC_STILLLISTING before the list is in
  std::string m_strRefuse;    // a source that refuses to open, saying m_strRefusal (DAT_STATUSUTF8)
  std::string m_strRefusal = "Access to resource has been denied";
  std::function<void()> m_onUserSelect;  // runs inside MSG_USERSELECT, as the dialog's loop runs timers

  // Record.
  int m_nState = 1;  // the TWAIN state as the fake sees it
  int m_nPending = 0;
  TW_UINT16 m_nCondition = TWCC_SUCCESS;
  std::string m_strReason;           // the words of the last failure, until asked for
  std::string m_strOpened;           // product name of the open source
  std::vector<std::string> m_calls;  // "MSG_OPENDSM", "MSG_OPENDS Fake Scanner A", ...

  void Reset() { *this = FakeDsm(); }
};

}  // namespace fw::test
