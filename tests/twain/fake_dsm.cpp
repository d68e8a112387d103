// A scripted Data Source Manager for the session's tests: two sources, a state machine that refuses what
// a real source refuses, and a 2 x 2 24-bit DIB for every successful native transfer.
#include "fake_dsm.h"

#include <cstring>

#include "base/global_memory.h"

using namespace fw;
using fw::test::FakeDsm;

namespace {

FakeDsm g_fake;

// Each failure overwrites both fields, so a failure without words also wipes those left by an
// earlier one. DAT_STATUS and DAT_STATUSUTF8 read them back afterwards.
TW_UINT16 Fail(TW_UINT16 condition, const std::string& why = std::string()) {
  g_fake.m_nCondition = condition;
  g_fake.m_strReason = why;
  return TWRC_FAILURE;
}

GlobalHandle MakeDib() {
  const int stride = 8;  // 2 pixels x 3 bytes, padded to 4
  // A 40-byte header and two rows of 8 bytes make 56 bytes, the size the session test expects of
  // the DIB it receives.
  GlobalHandle h = GlobalAlloc(40 + stride * 2);
  auto* p = static_cast<unsigned char*>(GlobalLock(h));
  const int32_t header[] = {40, 2, 2};
  std::memcpy(p, header, sizeof(header));
  p[12] = 1;   // planes
  p[14] = 24;  // bit count
  // The pixel bytes run from 1 to 16, row padding included, so none of them is zero.
  for (int i = 0; i < stride * 2; ++i) p[40 + i] = static_cast<unsigned char>(i + 1);
  GlobalUnlock(h);
  return h;
}

// Listing and choosing leave m_nState alone; opening moves it from 3 to 4 and closing from 4 back
// to 3.
TW_UINT16 Identity(TW_UINT16 msg, TW_IDENTITY* id) {
  switch (msg) {
    case MSG_GETDEFAULT:
      g_fake.m_calls.push_back("MSG_GETDEFAULT");
      // Counted down before m_bHasSource is looked at: with 2, the first two questions get
      // TWCC_STILLLISTING and the third gets the real answer.
      if (g_fake.m_nListingAnswers > 0) {
        --g_fake.m_nListingAnswers;
        return Fail(TWCC_STILLLISTING);
      }
      if (!g_fake.m_bHasSource) return Fail(TWCC_NODS);
      std::strcpy(id->ProductName, g_fake.m_strDefault.c_str());
      return TWRC_SUCCESS;
    case MSG_USERSELECT:
      g_fake.m_calls.push_back("MSG_USERSELECT");
      // Runs before the cancel flag is read, so the callback is called for a cancelled selection
      // too.
      if (g_fake.m_onUserSelect) g_fake.m_onUserSelect();
      if (g_fake.m_bCancelSelection) return TWRC_CANCEL;
      std::memset(id, 0, sizeof(*id));
      id->Id = 7;
      std::strncpy(id->ProductName, g_fake.m_strSelect.c_str(), 33);
      // A cancelled selection has returned by now and leaves the default as it was. After a
      // choice, both MSG_GETDEFAULT and an MSG_OPENDS without a name give the chosen source.
      g_fake.m_strDefault = g_fake.m_strSelect;
      return TWRC_SUCCESS;
    case MSG_OPENDS: {
      // An empty name asks for the default. The call is recorded with the resolved name, so tests
      // can see which source was meant.
      const std::string name = id->ProductName[0] ? id->ProductName : g_fake.m_strDefault;
      g_fake.m_calls.push_back("MSG_OPENDS " + name);
      if (g_fake.m_nState != 3) return Fail(TWCC_SEQERROR);
      if (!g_fake.m_bHasSource || (name != "Fake Scanner A" && name != "Fake Scanner B")) {
        return Fail(TWCC_NODS);
      }
      // The state stays 3 after a refusal, so the manager can be closed without an MSG_CLOSEDS
      // first.
      if (name == g_fake.m_strRefuse) return Fail(TWCC_OPERATIONERROR, g_fake.m_strRefusal);
      std::strcpy(id->ProductName, name.c_str());
      id->Id = name == "Fake Scanner A" ? 1 : 2;
      g_fake.m_strOpened = name;
      g_fake.m_nState = 4;
      return TWRC_SUCCESS;
    }
    case MSG_CLOSEDS:
      g_fake.m_calls.push_back("MSG_CLOSEDS");
      if (g_fake.m_nState != 4) return Fail(TWCC_SEQERROR);
      g_fake.m_strOpened.clear();
      g_fake.m_nState = 3;
      return TWRC_SUCCESS;
  }
  return Fail(TWCC_BADPROTOCOL);
}

}  // namespace

// C linkage keeps the name unmangled for dlsym. The pointer leads into this library's own data, so
// it is valid only while the library stays loaded.
extern "C" __attribute__((visibility("default"))) FakeDsm* FakeDsmState() { return &g_fake; }

// Status questions are answered before any state check, so a failure can be explained in whatever
// state it left behind. The manager's own messages come next, and the rest needs an open source.
extern "C" __attribute__((visibility("default"))) TW_UINT16 DSM_Entry(TW_IDENTITY* origin, TW_IDENTITY* dest,
                                                                      TW_UINT32 dg, TW_UINT16 dat,
                                                                      TW_UINT16 msg, TW_MEMREF data) {
  if (dat == DAT_STATUS) {
    static_cast<TW_STATUS*>(data)->ConditionCode = g_fake.m_nCondition;
    // Reading the condition clears it: a second question without a new failure in between gets
    // TWCC_SUCCESS.
    g_fake.m_nCondition = TWCC_SUCCESS;
    return TWRC_SUCCESS;
  }
  if (dat == DAT_STATUSUTF8) {
    auto* text = static_cast<TW_STATUSUTF8*>(data);
    // Returns directly instead of through Fail, so asking for words that do not exist leaves the
    // condition code untouched.
    if (g_fake.m_strReason.empty()) return TWRC_FAILURE;
    // The size counts the terminating zero, which is copied along with the text. The fake keeps no
    // handle to the block, so freeing it falls to the caller.
    text->Size = static_cast<TW_UINT32>(g_fake.m_strReason.size() + 1);
    text->UTF8string = GlobalAlloc(text->Size);
    std::memcpy(GlobalLock(text->UTF8string), g_fake.m_strReason.c_str(), text->Size);
    GlobalUnlock(text->UTF8string);
    g_fake.m_strReason.clear();
    return TWRC_SUCCESS;
  }
  if (dat == DAT_PARENT) {
    if (msg == MSG_OPENDSM) {
      g_fake.m_calls.push_back("MSG_OPENDSM");
      if (g_fake.m_nState != 1) return Fail(TWCC_SEQERROR);
      origin->Id = 42;
      // State 2 is not used: opening goes from 1 straight to 3, and closing goes back to 1.
      g_fake.m_nState = 3;
      return TWRC_SUCCESS;
    }
    g_fake.m_calls.push_back("MSG_CLOSEDSM");
    // Fails without changing the state, so a close after the flag is cleared can still succeed.
    if (g_fake.m_bFailCloseManager) return Fail(TWCC_BUMMER);
    if (g_fake.m_nState != 3) return Fail(TWCC_SEQERROR);
    g_fake.m_nState = 1;
    return TWRC_SUCCESS;
  }
  if (dat == DAT_IDENTITY) return Identity(msg, static_cast<TW_IDENTITY*>(data));

  // Everything else goes to the open source.
  if (!dest || g_fake.m_nState < 4) return Fail(TWCC_BADDEST);
  switch (dat) {
    case DAT_CAPABILITY: {
      g_fake.m_calls.push_back("MSG_SET ICAP_XFERMECH");
      // Capabilities are negotiated in state 4 only.
      if (g_fake.m_nState != 4) return Fail(TWCC_SEQERROR);
      auto* cap = static_cast<TW_CAPABILITY*>(data);
      auto* value = static_cast<TW_ONEVALUE*>(GlobalLock(cap->hContainer));
      const bool native = cap->Cap == ICAP_XFERMECH && cap->ConType == TWON_ONEVALUE && value &&
                          value->ItemType == TWTY_UINT16 && value->Item == TWSX_NATIVE;
      // The comparison above is finished first, because value points into the locked block.
      GlobalUnlock(cap->hContainer);
      return native ? TWRC_SUCCESS : Fail(TWCC_BADVALUE);
    }
    case DAT_USERINTERFACE:
      if (msg == MSG_ENABLEDS) {
        g_fake.m_calls.push_back("MSG_ENABLEDS");
        if (g_fake.m_nState != 4) return Fail(TWCC_SEQERROR);
        g_fake.m_nState = 5;
        return TWRC_SUCCESS;
      }
      g_fake.m_calls.push_back("MSG_DISABLEDS");
      if (g_fake.m_nState != 5) return Fail(TWCC_SEQERROR);
      g_fake.m_nState = 4;
      return TWRC_SUCCESS;
    case DAT_EVENT: {
      auto* event = static_cast<TW_EVENT*>(data);
      const TW_UINT16 posted = *static_cast<TW_UINT16*>(event->pEvent);
      if (posted == 0) return TWRC_NOTDSEVENT;
      event->TWMessage = posted;
      // The pending count is loaded only on the step from 5 to 6; a repeated MSG_XFERREADY during
      // the transfers does not refill it.
      if (posted == MSG_XFERREADY && g_fake.m_nState == 5) {
        g_fake.m_nState = 6;
        g_fake.m_nPending = g_fake.m_nImagesPerScan;
      }
      return TWRC_DSEVENT;
    }
    case DAT_IMAGENATIVEXFER:
      g_fake.m_calls.push_back("DAT_IMAGENATIVEXFER");
      if (g_fake.m_nState != 6) return Fail(TWCC_SEQERROR);
      // The state stays 6, from which MSG_ENDXFER is still accepted.
      if (g_fake.m_nTransferResult != TWRC_XFERDONE) return g_fake.m_nTransferResult;
      *static_cast<GlobalHandle*>(data) = MakeDib();
      g_fake.m_nState = 7;
      return TWRC_XFERDONE;
    case DAT_PENDINGXFERS: {
      g_fake.m_calls.push_back("MSG_ENDXFER");
      if (g_fake.m_nState != 6 && g_fake.m_nState != 7) return Fail(TWCC_SEQERROR);
      // A cancelled transfer drops the whole batch, as a source does when the user stops the scan.
      g_fake.m_nPending = g_fake.m_nTransferResult == TWRC_XFERDONE ? g_fake.m_nPending - 1 : 0;
      static_cast<TW_PENDINGXFERS*>(data)->Count = static_cast<TW_UINT16>(g_fake.m_nPending);
      // With three images, the counts after each MSG_ENDXFER are 2, 1 and 0; the first two lead
      // back to state 6 for another transfer, the last to 5, where the source is enabled but idle.
      g_fake.m_nState = g_fake.m_nPending ? 6 : 5;
      return TWRC_SUCCESS;
    }
  }
  return Fail(TWCC_BADPROTOCOL);
}
