#include "twain/twain_session.h"

#include <dlfcn.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "base/file_system.h"
#include "base/version.h"
#include "twain/manager_library.h"

namespace fw {
namespace {

void CopyStr32(TW_STR32& target, const char* text) {
  std::strncpy(target, text, sizeof(TW_STR32) - 1);
  target[sizeof(TW_STR32) - 1] = '\0';
}

}  // namespace

const TwainSession::CodeName TwainSession::m_returnCodeNames[10] = {
    {"TWRC_SUCCESS", TWRC_SUCCESS},
    {"TWRC_FAILURE", TWRC_FAILURE},
    {"TWRC_CHECKSTATUS", TWRC_CHECKSTATUS},
    {"TWRC_CANCEL", TWRC_CANCEL},
    {"TWRC_DSEVENT", TWRC_DSEVENT},
    {"TWRC_NOTDSEVENT", TWRC_NOTDSEVENT},
    {"TWRC_XFERDONE", TWRC_XFERDONE},
    {"TWRC_ENDOFLIST", TWRC_ENDOFLIST},
    {"TWRC_INFONOTSUPPORTED", TWRC_INFONOTSUPPORTED},
    {"TWRC_DATANOTAVAILABLE", TWRC_DATANOTAVAILABLE},
};

const TwainSession::CodeName TwainSession::m_conditionCodeNames[14] = {
    {"TWCC_SUCCESS", TWCC_SUCCESS},
    {"TWCC_BUMMER", TWCC_BUMMER},
    {"TWCC_LOWMEMORY", TWCC_LOWMEMORY},
    {"TWCC_NODS", TWCC_NODS},
    {"TWCC_MAXCONNECTIONS", TWCC_MAXCONNECTIONS},
    {"TWCC_OPERATIONERROR", TWCC_OPERATIONERROR},
    {"TWCC_BADCAP", TWCC_BADCAP},
    {"TWCC_BADPROTOCOL", TWCC_BADPROTOCOL},
    {"TWCC_BADVALUE", TWCC_BADVALUE},
    {"TWCC_SEQERROR", TWCC_SEQERROR},
    {"TWCC_BADDEST", TWCC_BADDEST},
    {"TWCC_CAPUNSUPPORTED", TWCC_CAPUNSUPPORTED},
    {"TWCC_CAPBADOPERATION", TWCC_CAPBADOPERATION},
    {"TWCC_CAPSEQERROR", TWCC_CAPSEQERROR},
};

TwainSession::TwainSession() = default;

TwainSession::~TwainSession() {
  // The application asks through ConfirmClose; a session destroyed with the library still loaded only
  // lets it go, since the manager may still hold our window.
  if (m_hManager && !IsManagerOpen()) ::dlclose(m_hManager);
}

TW_IDENTITY TwainSession::ApplicationIdentity() {
  TW_IDENTITY id{};
  id.Id = 0;
  const std::string product = std::string("Folioweave ") + kVersion;
  id.Version.MajorNum = kVersionMajor;
  id.Version.MinorNum = kVersionMinor;
  id.Version.Language = TWLG_USA;
  id.Version.Country = TWCY_USA;
  CopyStr32(id.Version.Info, product.c_str());
  id.ProtocolMajor = 1;
  id.ProtocolMinor = 7;
  id.SupportedGroups = DG_CONTROL | DG_IMAGE;
  CopyStr32(id.Manufacturer, "Quillmoor Labs");
  CopyStr32(id.ProductFamily, "VADOV Uzirira");
  CopyStr32(id.ProductName, product.c_str());
  return id;
}

std::string TwainSession::ManagerPath() const {
  const char* env = std::getenv(kManagerEnvironment);
  if (env && *env) return env;
  if (!m_strManagerPath.empty()) return m_strManagerPath;
  const std::string dir = ProgramDirectory();
  return dir.empty() ? std::string() : dir + kManagerFileName;
}

bool TwainSession::Initialize(const TW_IDENTITY& identity, TW_HANDLE window, TwainHost* host) {
  m_appId = identity;
  m_hWnd = window;
  m_pHost = host;
  m_bAvailable = false;
  m_bProbing = true;
  ContinueProbe();
  return m_bAvailable;
}

bool TwainSession::ContinueProbe() {
  if (!m_bProbing) return false;
  // A command's modal window (the selection, the Acquired Image dialog) runs the loop that calls this;
  // the probe waits, rather than close the manager under the command.
  if (m_nCommandDepth > 0) return true;
  if (!LoadManager()) {
    m_bProbing = false;
    SetAvailable(false);
    return false;
  }
  // The manager's list decides; opening a device waits until the person asks for it, so a busy or
  // refusing one is reported with its reason then, instead of greying Acquire for the whole run.
  TW_IDENTITY id{};
  const TW_UINT16 rc = CallManager(nullptr, DG_CONTROL, DAT_IDENTITY, MSG_GETDEFAULT, &id);
  if (rc != TWRC_SUCCESS && m_status.ConditionCode == TWCC_STILLLISTING) return true;
  m_bProbing = false;
  if (!IsSourceOpen()) CloseManager();
  SetAvailable(rc == TWRC_SUCCESS);
  return false;
}

void TwainSession::SetAvailable(bool available) {
  m_bAvailable = available;
  if (m_pHost) m_pHost->SourceAvailabilityChanged(available);
}

TW_UINT16 TwainSession::CallManager(TW_IDENTITY* destination, TW_UINT32 group, TW_UINT16 dataType,
                                    TW_UINT16 message, TW_MEMREF data) {
  if (!m_pfnEntry) return TWRC_FAILURE;
  const TW_UINT16 rc = m_pfnEntry(&m_appId, destination, group, dataType, message, data);
  if (rc != TWRC_SUCCESS && dataType != DAT_EVENT) {
    m_status = TW_STATUS{};
    m_pfnEntry(&m_appId, destination, DG_CONTROL, DAT_STATUS, MSG_GET, &m_status);
    // A manager that can say why in words does (TWAIN 2.1); one that cannot refuses, and the box shows
    // only the codes.
    m_strStatusText.clear();
    TW_STATUSUTF8 text{m_status, 0, nullptr};
    if (m_pfnEntry(&m_appId, destination, DG_CONTROL, DAT_STATUSUTF8, MSG_GET, &text) == TWRC_SUCCESS &&
        text.UTF8string) {
      const char* p = static_cast<const char*>(GlobalLock(text.UTF8string));
      if (p) {
        const std::size_t limit = std::min<std::size_t>(text.Size, GlobalSize(text.UTF8string));
        m_strStatusText.assign(p, strnlen(p, limit));
        GlobalUnlock(text.UTF8string);
      }
      GlobalFree(text.UTF8string);
    }
  }
  return rc;
}

bool TwainSession::LoadManager() {
  if (IsManagerOpen()) return true;
  const std::string path = ManagerPath();
  // A damaged file is no manager: dlopen would map it and fault on the missing part.
  if (path.empty() || !IsRegularFile(path) || !IsLoadableLibrary(path, nullptr)) return false;
  // By its full path: the manager is ours and lives beside the program, not on the library search path.
  m_hManager = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!m_hManager) return false;
  m_pfnEntry = reinterpret_cast<DSMENTRYPROC>(::dlsym(m_hManager, "DSM_Entry"));
  if (m_pfnEntry && CallManager(nullptr, DG_CONTROL, DAT_PARENT, MSG_OPENDSM, &m_hWnd) == TWRC_SUCCESS)
    m_state = State::kManagerOpen;
  if (!IsManagerOpen()) {
    // Nothing stays loaded for a manager that could not be opened, so that retrying does not pile up.
    m_pfnEntry = nullptr;
    ::dlclose(m_hManager);
    m_hManager = nullptr;
  }
  return IsManagerOpen();
}

bool TwainSession::CloseManager() {
  if (!IsManagerOpen()) return false;
  if (IsSourceOpen()) {
    ShowTwainMessage(kPlain, TWRC_SUCCESS, "A source is currently open.", "Cannot Close Source Manager");
    return false;
  }
  const TW_UINT16 rc = CallManager(nullptr, DG_CONTROL, DAT_PARENT, MSG_CLOSEDSM, &m_hWnd);
  if (rc != TWRC_SUCCESS) {
    ShowTwainMessage(kStatusBox, rc, "", "TWAIN Error");
    return false;
  }
  m_state = State::kClosed;
  m_pfnEntry = nullptr;
  ::dlclose(m_hManager);
  m_hManager = nullptr;
  m_sourceId.Id = 0;
  return true;
}

bool TwainSession::OpenSource() {
  if (!IsManagerOpen() || IsSourceOpen()) return IsSourceOpen();
  const TW_UINT16 rc = CallManager(nullptr, DG_CONTROL, DAT_IDENTITY, MSG_OPENDS, &m_sourceId);
  if (rc != TWRC_SUCCESS) {
    ShowTwainMessage(kStatusBox, rc, "", "TWAIN Error");
  } else {
    m_state = State::kSourceOpen;
  }
  return IsSourceOpen();
}

bool TwainSession::CloseSource() {
  if (!IsSourceOpen()) return false;
  if (IsSourceEnabled()) {
    ShowTwainMessage(kPlain, TWRC_SUCCESS, "Source is Currently Enabled", "Cannot Close Source");
    return false;
  }
  const TW_UINT16 rc = CallManager(nullptr, DG_CONTROL, DAT_IDENTITY, MSG_CLOSEDS, &m_sourceId);
  if (rc != TWRC_SUCCESS) {
    ShowTwainMessage(kStatusBox, rc, "", "TWAIN Error");
    return false;
  }
  m_state = State::kManagerOpen;
  // The next open takes the manager's default, which is the source the user chose last.
  m_sourceId.Id = 0;
  m_sourceId.ProductName[0] = '\0';
  return true;
}

bool TwainSession::EnableSource() {
  if (!IsSourceOpen() || IsSourceEnabled()) return false;
  m_ui.ShowUI = 1;
  m_ui.ModalUI = 0;
  m_ui.hParent = m_hWnd;
  const TW_UINT16 rc = CallManager(&m_sourceId, DG_CONTROL, DAT_USERINTERFACE, MSG_ENABLEDS, &m_ui);
  if (rc != TWRC_SUCCESS) {
    ShowTwainMessage(kStatusBox, rc, "", "TWAIN Error");
    return false;
  }
  m_state = State::kSourceEnabled;
  return true;
}

bool TwainSession::DisableSource() {
  if (!IsSourceEnabled()) return false;
  TW_USERINTERFACE ui{};
  ui.ShowUI = 255;
  ui.ModalUI = 0;
  ui.hParent = m_hWnd;
  const TW_UINT16 rc = CallManager(&m_sourceId, DG_CONTROL, DAT_USERINTERFACE, MSG_DISABLEDS, &ui);
  if (rc != TWRC_SUCCESS) {
    ShowTwainMessage(kStatusBox, rc, "", "TWAIN Error");
    return false;
  }
  m_state = State::kSourceOpen;
  return true;
}

TW_UINT16 TwainSession::SelectSource() {
  if (IsSourceOpen()) {
    ShowTwainMessage(kPlain, TWRC_SUCCESS,
                     "A TWAIN source is already open.\nClose source before selecting a new source.",
                     "TWAIN Error");
    return TWRC_FAILURE;
  }
  TW_IDENTITY scratch{};
  CallManager(nullptr, DG_CONTROL, DAT_IDENTITY, MSG_GETDEFAULT, &scratch);
  const TW_UINT16 rc = CallManager(nullptr, DG_CONTROL, DAT_IDENTITY, MSG_USERSELECT, &scratch);
  if (rc == TWRC_SUCCESS) {
    m_sourceId = scratch;
  } else if (rc != TWRC_CANCEL) {
    ShowTwainMessage(kStatusBox, rc, "", "TWAIN Error");
  }
  return rc;
}

TW_UINT16 TwainSession::SetTransferMechanism() {
  GlobalHandle container = GlobalAlloc(sizeof(TW_ONEVALUE));
  TW_ONEVALUE* value = static_cast<TW_ONEVALUE*>(GlobalLock(container));
  if (!value) {
    GlobalFree(container);
    ShowTwainMessage(kPlain, TWRC_SUCCESS, "Memory Allocation Failed", "TWAIN Error - Transfer Mech");
    return TWRC_FAILURE;
  }
  value->ItemType = TWTY_UINT16;
  value->Item = TWSX_NATIVE;
  GlobalUnlock(container);
  TW_CAPABILITY cap{};
  cap.Cap = ICAP_XFERMECH;
  cap.ConType = TWON_ONEVALUE;
  cap.hContainer = container;
  const TW_UINT16 rc = CallManager(&m_sourceId, DG_CONTROL, DAT_CAPABILITY, MSG_SET, &cap);
  GlobalFree(container);
  if (rc != TWRC_SUCCESS) ShowTwainMessage(kStatusBox, rc, "", "TWAIN Error - Transfer Mech");
  return rc;
}

void TwainSession::SelectSourceCommand() {
  const CommandScope scope(m_nCommandDepth);
  if (!LoadManager()) return;
  if (SelectSource() == TWRC_SUCCESS) {
    // The choice is checked at once, so that Acquire is offered exactly when the chosen source opens, and
    // a refusal is explained now, with its reason, rather than at the next Acquire.
    // Closing it again leaves the manager's default to open next, which the manager has made the choice
    // (by the device's full name: the identity keeps only 33 characters of it).
    const bool opened = OpenSource();
    if (opened) CloseSource();
    m_bProbing = false;
    SetAvailable(opened);
  }
  CloseManager();
}

void TwainSession::AcquireCommand() {
  const CommandScope scope(m_nCommandDepth);
  // A second Acquire while the source's window is up must not disown the running acquisition, or its
  // transfer would be refused as out of state.
  if (!IsSourceEnabled()) m_bAcquiring = false;
  if (!LoadManager()) return;
  if (!OpenSource()) {
    CloseManager();
    return;
  }
  if (SetTransferMechanism() == TWRC_SUCCESS) {
    if (IsSourceEnabled()) return;
    const bool enabled = EnableSource();
    m_bAcquiring = true;
    if (enabled) return;
  }
  if (CloseSource() && CloseManager()) m_bAcquiring = false;
}

bool TwainSession::ProcessEvent(TW_MEMREF event) {
  if (!IsSourceOpen()) return false;
  TW_EVENT twEvent{};
  twEvent.pEvent = event;
  twEvent.TWMessage = MSG_NULL;
  const TW_UINT16 rc = CallManager(&m_sourceId, DG_CONTROL, DAT_EVENT, MSG_PROCESSEVENT, &twEvent);
  switch (twEvent.TWMessage) {
    case MSG_XFERREADY:
      if (m_bAcquiring) {
        TransferImages();
      } else {
        ShowTwainMessage(kPlain, TWRC_SUCCESS, "Attempting to transfer in incorrect state.", "TWAIN Error");
      }
      break;
    case MSG_CLOSEDSREQ:
    case MSG_CLOSEDSOK:
      if (DisableSource() && CloseSource()) CloseManager();
      break;
    default:
      break;
  }
  return rc == TWRC_DSEVENT;
}

bool TwainSession::TransferImages() {
  const CommandScope scope(m_nCommandDepth);
  TW_PENDINGXFERS pending{};
  do {
    GlobalHandle handle = nullptr;
    const TW_UINT16 rc = CallManager(&m_sourceId, DG_IMAGE, DAT_IMAGENATIVEXFER, MSG_GET, &handle);
    pending = TW_PENDINGXFERS{};
    CallManager(&m_sourceId, DG_CONTROL, DAT_PENDINGXFERS, MSG_ENDXFER, &pending);
    if (rc == TWRC_XFERDONE) {
      if (pending.Count == 0 && handle && GlobalLock(handle)) {
        EndSession();
        GlobalUnlock(handle);
      }
      Notify(reinterpret_cast<uintptr_t>(handle) < 32 ? nullptr : handle);
    } else {
      if (pending.Count == 0) EndSession();
      Notify(nullptr);
    }
    // The receiver's dialog may have ended the session meanwhile (ConfirmClose, a close request).
  } while (pending.Count != 0 && IsSourceEnabled());
  m_bAcquiring = false;
  return true;
}

void TwainSession::Notify(GlobalHandle dib) {
  if (m_pHost) {
    m_pHost->ImageAcquired(dib);
  } else {
    GlobalFree(dib);
  }
}

bool TwainSession::EndSession() {
  bool closed = false;
  if (DisableSource() && CloseSource()) closed = CloseManager();
  m_bAcquiring = false;
  return closed;
}

void TwainSession::ConfirmClose() {
  const CommandScope scope(m_nCommandDepth);
  const char* text = "Close the TWAIN interface?";
  const char* caption = "Close message";
  if (!m_pHost) return;
  if (IsSourceEnabled()) {
    if (m_pHost->AskOkCancel(text, caption) && DisableSource() && CloseSource()) CloseManager();
  } else if (IsSourceOpen()) {
    if (m_pHost->AskOkCancel(text, caption) && CloseSource()) CloseManager();
  } else if (IsManagerOpen()) {
    if (m_pHost->AskOkCancel(text, caption)) CloseManager();
  }
}

const char* TwainSession::CodeText(const CodeName* names, int count, TW_UINT16 code) {
  for (int i = 0; i < count; ++i) {
    if (names[i].m_nCode == code) return names[i].m_szText;
  }
  return "";
}

bool TwainSession::ShowTwainMessage(MessageMode mode, TW_UINT16 returnCode, const std::string& text,
                                    const std::string& captionOrOperation) {
  if (!m_pHost) return false;
  std::string body;
  std::string caption;
  if (mode == kPlain) {
    body = text;
    caption = captionOrOperation;
  } else {
    caption = "Operation Status";
    body = "Operation: " + captionOrOperation + "\r\n" +
           "Return Code: " + CodeText(m_returnCodeNames, 10, returnCode) + "\r\n" +
           "Condition Code: " + CodeText(m_conditionCodeNames, 14, m_status.ConditionCode);
    if (!m_strStatusText.empty()) body += "\r\nReason: " + m_strStatusText;
  }
  if (body.size() > 1023) body.resize(1023);
  if (caption.size() > 254) caption.resize(254);
  m_pHost->ShowMessage(body, caption);
  return true;
}

}  // namespace fw
