/*
 * Answers an application's TWAIN calls both as the source manager and as the one open data source,
 * with SANE devices that a helper lists and opens. Entry sorts the calls: those without a
 * destination go to the manager's part (Identity, OpenSource), those with one to Source. m_nState
 * carries the order both parts enforce: 1 closed, 3 manager open, 4 source open, 5 window shown, 6
 * pages announced, 7 a page handed over. Device lists come in through Listed and pages through
 * ImagesScanned, which fills m_scanned for the transfers to empty. A failing call leaves its
 * condition and reason behind for the status calls to fetch.
 */
#include "sane_manager/data_source_manager.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>

#include "base/file_system.h"

namespace fw {
namespace {

constexpr std::size_t kStr32Chars = sizeof(TW_STR32) - 1;
// Device Ids are apart from the applications' (which count from 1).
constexpr TW_UINT32 kFirstDeviceId = 1000;

// The whole field is cleared and at most kStr32Chars bytes are copied, so the last byte stays zero
// and the text is terminated even when cut: a 40-character name keeps its first 33.
void CopyStr32(TW_STR32& target, const std::string& text) {
  std::memset(target, 0, sizeof(TW_STR32));
  std::memcpy(target, text.data(), std::min(text.size(), kStr32Chars));
}

// Whether an identity's ProductName can stand for the device: the name itself, or its first 33
// characters when it had to be cut.
bool NameMatches(const std::string& device, const std::string& wanted) {
  // Only a name that fills the field may match as a prefix, since a shorter one cannot have been
  // cut: "abc" does not match a device called "abcd".
  return device == wanted || (wanted.size() == kStr32Chars && device.compare(0, kStr32Chars, wanted) == 0);
}

}  // namespace

DataSourceManager::DataSourceManager(std::unique_ptr<ManagerUi> ui, std::string helperPath)
    : m_pUi(std::move(ui)), m_helper(std::move(helperPath)) {
  // Set before Attach hands the manager to the window code, so that a list requested from there
  // already has somewhere to report.
  m_helper.m_onListed = [this](const std::vector<SaneDeviceInfo>& devices, const std::string& why) {
    Listed(devices, why);
  };
  if (m_pUi) m_pUi->Attach(*this);
}

// The callback captures this, so it is dropped before anything else is taken down. Pages no
// application has taken are still owned here and are freed.
DataSourceManager::~DataSourceManager() {
  m_helper.m_onListed = nullptr;
  DropPending();
  if (m_nState >= 5 && m_pUi) m_pUi->HideSource();
}

// An XDG_CONFIG_HOME that is set but empty counts as unset. HomeDirectory() is joined without a
// separator, so its result has to end in a slash.
std::string DataSourceManager::DefaultSourceFile() {
  const char* config = std::getenv("XDG_CONFIG_HOME");
  std::string dir = config && *config ? std::string(config) + "/" : HomeDirectory() + ".config/";
  return dir + "QuillmoorLabs/folioweave-twain-source";
}

// Condition and reason are replaced together, so a text never outlives the failure it belongs to
// when a newer failure comes.
TW_UINT16 DataSourceManager::Fail(TW_UINT16 condition, const std::string& why) {
  m_nCondition = condition;
  m_strReason = why;
  return TWRC_FAILURE;
}

void DataSourceManager::DropPending() {
  for (GlobalHandle dib : m_scanned) GlobalFree(dib);
  m_scanned.clear();
}

// Takes ownership of the handles. Pages of an earlier batch that were not taken are freed first,
// not added to.
void DataSourceManager::ImagesScanned(std::vector<GlobalHandle> dibs) {
  DropPending();
  m_scanned = std::move(dibs);
}

// Only asks: the answer arrives through Listed, and until then the old list stays in use with
// m_bListed unchanged.
void DataSourceManager::Relist() { m_helper.List(); }

void DataSourceManager::Listed(const std::vector<SaneDeviceInfo>& devices, const std::string& why) {
  m_devices = devices;
  m_bListed = true;
  m_strListWhy = why;
  // Each device gets its Id as soon as it is listed, which also lets OpenSource find it by name.
  // The listener is told last, so it sees the finished list.
  for (const SaneDeviceInfo& d : m_devices) KnownId(d.m_strName);
  if (m_onListChanged) m_onListChanged();
}

// Ids follow the order in which names are first seen: the first gets 1000, the next 1001. A device
// that vanishes from the list and returns keeps its Id. Because the next Id comes from the size of
// m_known, removing an entry would hand out an Id already in use.
TW_UINT32 DataSourceManager::KnownId(const std::string& name) {
  for (const Known& k : m_known) {
    if (k.m_strName == name) return k.m_nId;
  }
  const TW_UINT32 id = kFirstDeviceId + static_cast<TW_UINT32>(m_known.size());
  m_known.push_back({id, name});
  return id;
}

void DataSourceManager::FillIdentity(const SaneDeviceInfo& device, TW_IDENTITY* id) {
  std::memset(id, 0, sizeof(*id));
  id->Id = KnownId(device.m_strName);
  id->Version.MajorNum = 1;
  id->Version.Language = TWLG_USA;
  id->Version.Country = TWCY_USA;
  CopyStr32(id->Version.Info, device.m_strType);
  id->ProtocolMajor = 1;
  id->ProtocolMinor = 7;
  id->SupportedGroups = DG_CONTROL | DG_IMAGE;
  CopyStr32(id->Manufacturer, device.m_strVendor);
  CopyStr32(id->ProductFamily, device.m_strModel);
  // The name may be cut here; the Id set above is what lets OpenSource find the full name again.
  CopyStr32(id->ProductName, device.m_strName);
}

std::string DataSourceManager::SavedDefault() const {
  std::ifstream in(DefaultSourceFile());
  std::string saved;
  if (in) std::getline(in, saved);
  return saved;
}

// When the saved device is not in the list, the first one listed stands in for it; -1 means the
// list is empty.
int DataSourceManager::DefaultIndex() const {
  const std::string saved = SavedDefault();
  for (std::size_t i = 0; i < m_devices.size(); ++i) {
    if (m_devices[i].m_strName == saved) return static_cast<int>(i);
  }
  return m_devices.empty() ? -1 : 0;
}

// The size counts the terminating zero. The handle passes to the application, and the reason is
// cleared once delivered, so asking a second time fails.
TW_UINT16 DataSourceManager::StatusText(TW_STATUSUTF8* text) {
  text->Size = 0;
  text->UTF8string = nullptr;
  if (m_strReason.empty()) return TWRC_FAILURE;
  GlobalHandle h = GlobalAlloc(m_strReason.size() + 1);
  auto* p = static_cast<char*>(GlobalLock(h));
  if (!p) {
    GlobalFree(h);
    return TWRC_FAILURE;
  }
  std::memcpy(p, m_strReason.c_str(), m_strReason.size() + 1);
  GlobalUnlock(h);
  text->Size = static_cast<TW_UINT32>(m_strReason.size() + 1);
  text->UTF8string = h;
  m_strReason.clear();
  return TWRC_SUCCESS;
}

TW_UINT16 DataSourceManager::Entry(TW_IDENTITY* origin, TW_IDENTITY* dest, TW_UINT32 group,
                                   TW_UINT16 dataType, TW_UINT16 message, TW_MEMREF data) {
  // Whatever the helper has said since (a list, a page) is taken in first.
  m_helper.Pump(0);
  if (dataType == DAT_STATUS && message == MSG_GET) {
    if (!data) return TWRC_FAILURE;
    // Reading the condition resets it, but m_strReason is left alone so that DAT_STATUSUTF8 can
    // still fetch the text afterwards.
    static_cast<TW_STATUS*>(data)->ConditionCode = m_nCondition;
    static_cast<TW_STATUS*>(data)->Reserved = 0;
    m_nCondition = TWCC_SUCCESS;
    return TWRC_SUCCESS;
  }
  if (dataType == DAT_STATUSUTF8 && message == MSG_GET) {
    // Asked right after DAT_STATUS; it must not replace the failure it explains.
    return data ? StatusText(static_cast<TW_STATUSUTF8*>(data)) : TWRC_FAILURE;
  }
  if (!origin) return Fail(TWCC_BADPROTOCOL);
  if (dest) {
    // The group is not tested on this path, as the group test below is for the manager's own
    // calls; image transfers come through here too.
    if (m_nState < 4 || dest->Id != m_nSourceId) return Fail(TWCC_BADDEST);
    return Source(dataType, message, data);
  }
  if (group != DG_CONTROL) return Fail(TWCC_BADPROTOCOL);
  if (dataType == DAT_PARENT && message == MSG_OPENDSM) {
    if (m_nState != 1) return Fail(TWCC_SEQERROR);
    m_hParent = data ? *static_cast<TW_HANDLE*>(data) : nullptr;
    origin->Id = m_nNextId++;
    m_nState = 3;
    // Once per run: the list outlives the manager's closing, and is made again only on request.
    if (!m_bListed) m_helper.List();
    return TWRC_SUCCESS;
  }
  if (dataType == DAT_PARENT && message == MSG_CLOSEDSM) {
    // Fails while a source is open, so the source must be closed first. The devices and their Ids
    // are kept for the next opening.
    if (m_nState != 3) return Fail(TWCC_SEQERROR);
    m_nState = 1;
    return TWRC_SUCCESS;
  }
  if (dataType == DAT_IDENTITY) {
    if (m_nState < 3) return Fail(TWCC_SEQERROR);
    if (!data) return Fail(TWCC_BADVALUE);
    return Identity(message, static_cast<TW_IDENTITY*>(data));
  }
  return Fail(TWCC_BADPROTOCOL);
}

TW_UINT16 DataSourceManager::Identity(TW_UINT16 message, TW_IDENTITY* id) {
  const char* stillListing = "The scanners are still being looked for; try again in a moment.";
  switch (message) {
    case MSG_GETDEFAULT: {
      if (!m_bListed) return Fail(TWCC_STILLLISTING, stillListing);
      const int index = DefaultIndex();
      if (index < 0)
        return Fail(TWCC_NODS, m_strListWhy.empty() ? "No scanner or camera was found." : m_strListWhy);
      FillIdentity(m_devices[index], id);
      return TWRC_SUCCESS;
    }
    case MSG_GETFIRST:
      if (!m_bListed) return Fail(TWCC_STILLLISTING, stillListing);
      // The enumeration walks a copy, because a new list may arrive between two calls and would
      // shift the positions under m_nNextListed.
      m_enumerated = m_devices;
      m_nNextListed = 0;
      [[fallthrough]];
    case MSG_GETNEXT:
      if (m_nNextListed >= m_enumerated.size()) return TWRC_ENDOFLIST;
      FillIdentity(m_enumerated[m_nNextListed++], id);
      return TWRC_SUCCESS;
    case MSG_USERSELECT: {
      const int current = m_bListed ? DefaultIndex() : -1;
      const std::string chosen =
          m_pUi ? m_pUi->ChooseSource(m_hParent, *this,
                                      current >= 0 ? m_devices[current].m_strName : SavedDefault())
                : std::string();
      // Looked up only after the choice is made, in the list as it then stands; a device no longer
      // in it counts as a cancel.
      auto it = std::find_if(m_devices.begin(), m_devices.end(),
                             [&](const SaneDeviceInfo& d) { return d.m_strName == chosen; });
      if (chosen.empty() || it == m_devices.end()) return TWRC_CANCEL;
      FillIdentity(*it, id);
      const std::string file = DefaultSourceFile();
      CreateDirectoryPath("", file.substr(0, file.rfind('/') + 1));
      std::string why;
      WriteFileAtomically(file, chosen + "\n", &why);  // a default not kept is no failure
      return TWRC_SUCCESS;
    }
    case MSG_OPENDS:
      return OpenSource(id);
    case MSG_CLOSEDS:
      if (m_nState != 4) return Fail(TWCC_SEQERROR);
      if (id->Id != m_nSourceId) return Fail(TWCC_NODS);
      m_helper.Close();
      m_nSourceId = 0;
      m_strSourceName.clear();
      m_nState = 3;
      return TWRC_SUCCESS;
  }
  return Fail(TWCC_BADPROTOCOL);
}

TW_UINT16 DataSourceManager::OpenSource(TW_IDENTITY* id) {
  if (m_nState != 3) return Fail(m_nState > 3 ? TWCC_MAXCONNECTIONS : TWCC_SEQERROR);
  // The length is bounded because the field comes from the application and may lack its
  // terminating zero.
  const std::string wanted(id->ProductName, strnlen(id->ProductName, kStr32Chars));
  std::string name;
  if (wanted.empty()) {
    const std::string saved = SavedDefault();
    const int index = m_bListed ? DefaultIndex() : -1;
    if (index >= 0) {
      name = m_devices[index].m_strName;
    } else if (!m_bListed && !saved.empty()) {
      name = saved;  // SANE opens a device by its name without listing the others
    } else if (!m_bListed) {
      return Fail(TWCC_STILLLISTING, "The scanners are still being looked for; try again in a moment.");
    } else {
      return Fail(TWCC_NODS, "No scanner or camera was found.");
    }
  } else {
    for (const Known& k : m_known) {
      // Id and name must both agree: an identity kept from another run may carry an Id that now
      // belongs to a different device.
      if (k.m_nId == id->Id && NameMatches(k.m_strName, wanted)) name = k.m_strName;
    }
    if (name.empty()) {
      // An identity from elsewhere: by its name, which must say which device it is.
      std::vector<std::string> fits;
      // An exact name wins over prefixes, so a device whose name is exactly 33 characters can be
      // opened even if a longer name begins with it.
      for (const Known& k : m_known) {
        if (k.m_strName == wanted) fits = {k.m_strName};
      }
      if (fits.empty()) {
        for (const Known& k : m_known) {
          if (NameMatches(k.m_strName, wanted)) fits.push_back(k.m_strName);
        }
      }
      if (fits.size() > 1)
        return Fail(TWCC_NODS,
                    "Several scanners have names beginning " + wanted + "; choose one in Select Source.");
      if (fits.empty() && wanted.size() == kStr32Chars)
        return Fail(TWCC_NODS, "No scanner with a name beginning " + wanted + " was found.");
      // A name that was not cut is complete, so it is tried even when no known device bears it.
      name = fits.empty() ? wanted : fits.front();
    }
  }
  std::string why;
  helper::DeviceOptions options;
  // Nothing has changed before this succeeds, so after a failure the state is still 3 and another
  // open can be tried.
  if (!m_helper.Open(name, &options, &why, kOpenTimeoutMs))
    return Fail(TWCC_OPERATIONERROR, name + ": " + why);
  SaneDeviceInfo info{name, "", "", ""};
  for (const SaneDeviceInfo& d : m_devices) {
    if (d.m_strName == name) info = d;
  }
  // Rewrites the application's identity, whose Id must from now on come back as the destination of
  // each call to the source.
  FillIdentity(info, id);
  m_nSourceId = id->Id;
  m_strSourceName = name;
  m_options = options;
  m_nState = 4;
  return TWRC_SUCCESS;
}

TW_UINT16 DataSourceManager::Source(TW_UINT16 dataType, TW_UINT16 message, TW_MEMREF data) {
  if (!data) return Fail(TWCC_BADVALUE);
  switch (dataType) {
    case DAT_CAPABILITY: {
      auto* cap = static_cast<TW_CAPABILITY*>(data);
      if (cap->Cap != ICAP_XFERMECH || message != MSG_SET) return Fail(TWCC_CAPUNSUPPORTED);
      if (m_nState != 4) return Fail(TWCC_SEQERROR);
      auto* value = static_cast<TW_ONEVALUE*>(GlobalLock(cap->hContainer));
      // Native transfer is the only mechanism accepted, so there is nothing to store: the call
      // just confirms or refuses.
      const bool native = cap->ConType == TWON_ONEVALUE && value && value->ItemType == TWTY_UINT16 &&
                          value->Item == TWSX_NATIVE;
      if (value) GlobalUnlock(cap->hContainer);
      return native ? TWRC_SUCCESS : Fail(TWCC_BADVALUE);
    }
    case DAT_USERINTERFACE: {
      auto* ui = static_cast<TW_USERINTERFACE*>(data);
      if (message == MSG_ENABLEDS) {
        if (m_nState != 4) return Fail(TWCC_SEQERROR);
        // Done before the window is shown, so that leftover pages are not offered and pages
        // scanned from the new window are not lost.
        DropPending();
        if (!m_pUi || !m_pUi->ShowSource(ui->hParent, *this))
          return Fail(TWCC_OPERATIONERROR, "The scanner's window cannot be shown.");
        m_nState = 5;
        return TWRC_SUCCESS;
      }
      if (message == MSG_DISABLEDS) {
        // Also with a transfer announced but not taken (state 6): an application that refused it could
        // otherwise never take the window down.
        if (m_nState != 5 && m_nState != 6) return Fail(TWCC_SEQERROR);
        // States 5 and 6 are reached only after ShowSource succeeded, so m_pUi is not null here.
        m_pUi->HideSource();
        DropPending();
        m_nState = 4;
        return TWRC_SUCCESS;
      }
      return Fail(TWCC_BADPROTOCOL);
    }
    case DAT_EVENT: {
      if (message != MSG_PROCESSEVENT) return Fail(TWCC_BADPROTOCOL);
      auto* event = static_cast<TW_EVENT*>(data);
      event->TWMessage = MSG_NULL;
      TW_UINT16 posted = MSG_NULL;
      if (m_nState < 5 || !m_pUi || !m_pUi->TakeEvent(event->pEvent, &posted)) return TWRC_NOTDSEVENT;
      if (posted == MSG_XFERREADY) {
        // Ready only when pages are waiting and no transfer runs: an event left over from before is
        // still the source's, but asks for nothing.
        if (m_nState != 5 || m_scanned.empty()) return TWRC_DSEVENT;
        m_nState = 6;
      }
      // Other messages from the window are passed on without a change of state.
      event->TWMessage = posted;
      return TWRC_DSEVENT;
    }
    case DAT_IMAGENATIVEXFER: {
      if (message != MSG_GET) return Fail(TWCC_BADPROTOCOL);
      if (m_nState != 6) return Fail(TWCC_SEQERROR);
      if (m_scanned.empty()) return TWRC_CANCEL;
      *static_cast<TW_HANDLE*>(data) = m_scanned.front();  // the application owns it now
      // Taken off the list so that DropPending cannot free a page the application now owns.
      m_scanned.erase(m_scanned.begin());
      m_nState = 7;
      return TWRC_XFERDONE;
    }
    case DAT_PENDINGXFERS: {
      auto* pending = static_cast<TW_PENDINGXFERS*>(data);
      if (message == MSG_GET) {
        if (m_nState < 4) return Fail(TWCC_SEQERROR);
        // Pages scanned but not yet announced count as 0.
        pending->Count = static_cast<TW_UINT16>(m_nState >= 6 ? m_scanned.size() : 0);
        return TWRC_SUCCESS;
      }
      if (message == MSG_ENDXFER || message == MSG_RESET) {
        if (m_nState != 6 && m_nState != 7) return Fail(TWCC_SEQERROR);
        // Each page of a batch is a transfer of its own; a reset drops the rest.
        if (message == MSG_RESET) DropPending();
        // With three pages, the first MSG_ENDXFER reports 2 and returns to state 6, and the third
        // reports 0 and returns to 5. The cap keeps a huge batch from wrapping: 70000 would
        // otherwise become 4464.
        pending->Count = static_cast<TW_UINT16>(std::min<std::size_t>(m_scanned.size(), 0xffff));
        m_nState = m_scanned.empty() ? 5 : 6;
        return TWRC_SUCCESS;
      }
      return Fail(TWCC_BADPROTOCOL);
    }
  }
  return Fail(TWCC_BADPROTOCOL);
}

}  // namespace fw
