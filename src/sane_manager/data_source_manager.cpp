#include "sane_manager/data_source_manager.h"

#include <cstdlib>
#include <cstring>
#include <fstream>

#include "base/file_system.h"

namespace fw {
namespace {

constexpr std::size_t kStr32Chars = sizeof(TW_STR32) - 1;

void CopyStr32(TW_STR32& target, const std::string& text) {
  std::memset(target, 0, sizeof(TW_STR32));
  std::memcpy(target, text.data(), std::min(text.size(), kStr32Chars));
}

bool NameMatches(const SaneDeviceInfo& device, const char* productName) {
  const std::string wanted(productName, strnlen(productName, kStr32Chars));
  return device.m_strName == wanted ||
         (wanted.size() == kStr32Chars && device.m_strName.compare(0, kStr32Chars, wanted) == 0);
}

}  // namespace

DataSourceManager::DataSourceManager(std::unique_ptr<ManagerUi> ui) : m_pUi(std::move(ui)) {}

DataSourceManager::~DataSourceManager() {
  DropPending();
  if (m_nState >= 5 && m_pUi) m_pUi->HideSource();
  m_device.Close();
  m_sane.Exit();
}

std::string DataSourceManager::DefaultSourceFile() {
  const char* config = std::getenv("XDG_CONFIG_HOME");
  std::string dir = config && *config ? std::string(config) + "/" : HomeDirectory() + ".config/";
  return dir + "QuillmoorLabs/folioweave-twain-source";
}

TW_UINT16 DataSourceManager::Fail(TW_UINT16 condition) {
  m_nCondition = condition;
  return TWRC_FAILURE;
}

void DataSourceManager::DropPending() {
  if (m_hScanned) GlobalFree(m_hScanned);
  m_hScanned = nullptr;
  m_nPending = 0;
}

void DataSourceManager::ImageScanned(GlobalHandle dib) {
  DropPending();
  m_hScanned = dib;
}

void DataSourceManager::FillIdentity(const SaneDeviceInfo& device, TW_IDENTITY* id) const {
  std::memset(id, 0, sizeof(*id));
  id->Version.MajorNum = 1;
  id->Version.Language = TWLG_USA;
  id->Version.Country = TWCY_USA;
  CopyStr32(id->Version.Info, device.m_strType);
  id->ProtocolMajor = 1;
  id->ProtocolMinor = 7;
  id->SupportedGroups = DG_CONTROL | DG_IMAGE;
  CopyStr32(id->Manufacturer, device.m_strVendor);
  CopyStr32(id->ProductFamily, device.m_strModel);
  CopyStr32(id->ProductName, device.m_strName);
}

int DataSourceManager::DefaultIndex(const std::vector<SaneDeviceInfo>& devices) const {
  std::ifstream in(DefaultSourceFile());
  std::string saved;
  if (in && std::getline(in, saved)) {
    for (std::size_t i = 0; i < devices.size(); ++i) {
      if (devices[i].m_strName == saved) return static_cast<int>(i);
    }
  }
  return devices.empty() ? -1 : 0;
}

TW_UINT16 DataSourceManager::Entry(TW_IDENTITY* origin, TW_IDENTITY* dest, TW_UINT32 group,
                                   TW_UINT16 dataType, TW_UINT16 message, TW_MEMREF data) {
  if (dataType == DAT_STATUS && message == MSG_GET) {
    if (!data) return TWRC_FAILURE;
    static_cast<TW_STATUS*>(data)->ConditionCode = m_nCondition;
    static_cast<TW_STATUS*>(data)->Reserved = 0;
    m_nCondition = TWCC_SUCCESS;
    return TWRC_SUCCESS;
  }
  if (!origin) return Fail(TWCC_BADPROTOCOL);
  if (dest) {
    if (m_nState < 4 || dest->Id != m_nSourceId) return Fail(TWCC_BADDEST);
    return Source(dataType, message, data);
  }
  if (group != DG_CONTROL) return Fail(TWCC_BADPROTOCOL);
  if (dataType == DAT_PARENT && message == MSG_OPENDSM) {
    if (m_nState != 1) return Fail(TWCC_SEQERROR);
    std::string why;
    if (!m_sane.Init(&why)) return Fail(TWCC_OPERATIONERROR);
    m_hParent = data ? *static_cast<TW_HANDLE*>(data) : nullptr;
    origin->Id = m_nNextId++;
    m_nState = 3;
    return TWRC_SUCCESS;
  }
  if (dataType == DAT_PARENT && message == MSG_CLOSEDSM) {
    if (m_nState != 3) return Fail(TWCC_SEQERROR);
    m_sane.Exit();
    m_devices.clear();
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
  switch (message) {
    case MSG_GETDEFAULT: {
      const std::vector<SaneDeviceInfo> devices = m_sane.Devices();
      const int index = DefaultIndex(devices);
      if (index < 0) return Fail(TWCC_NODS);
      FillIdentity(devices[index], id);
      return TWRC_SUCCESS;
    }
    case MSG_GETFIRST:
      m_devices = m_sane.Devices();
      m_nNextListed = 0;
      [[fallthrough]];
    case MSG_GETNEXT:
      if (m_nNextListed >= m_devices.size()) return TWRC_ENDOFLIST;
      FillIdentity(m_devices[m_nNextListed++], id);
      return TWRC_SUCCESS;
    case MSG_USERSELECT: {
      const std::vector<SaneDeviceInfo> devices = m_sane.Devices();
      const int chosen = m_pUi ? m_pUi->ChooseSource(m_hParent, devices, DefaultIndex(devices)) : -1;
      if (chosen < 0 || chosen >= static_cast<int>(devices.size())) return TWRC_CANCEL;
      FillIdentity(devices[chosen], id);
      const std::string file = DefaultSourceFile();
      CreateDirectoryPath("", file.substr(0, file.rfind('/') + 1));
      std::string why;
      WriteFileAtomically(file, devices[chosen].m_strName + "\n", &why);  // a default not kept is no failure
      return TWRC_SUCCESS;
    }
    case MSG_OPENDS: {
      if (m_nState != 3) return Fail(m_nState > 3 ? TWCC_MAXCONNECTIONS : TWCC_SEQERROR);
      const std::vector<SaneDeviceInfo> devices = m_sane.Devices();
      int index = -1;
      if (id->ProductName[0] == '\0') {
        index = DefaultIndex(devices);
      } else {
        for (std::size_t i = 0; i < devices.size() && index < 0; ++i) {
          if (NameMatches(devices[i], id->ProductName)) index = static_cast<int>(i);
        }
      }
      if (index < 0) return Fail(TWCC_NODS);
      std::string why;
      if (!m_device.Open(devices[index].m_strName, &why)) return Fail(TWCC_OPERATIONERROR);
      FillIdentity(devices[index], id);
      id->Id = m_nSourceId = m_nNextId++;
      m_nState = 4;
      return TWRC_SUCCESS;
    }
    case MSG_CLOSEDS:
      if (m_nState != 4) return Fail(TWCC_SEQERROR);
      if (id->Id != m_nSourceId) return Fail(TWCC_NODS);
      m_device.Close();
      m_nSourceId = 0;
      m_nState = 3;
      return TWRC_SUCCESS;
  }
  return Fail(TWCC_BADPROTOCOL);
}

TW_UINT16 DataSourceManager::Source(TW_UINT16 dataType, TW_UINT16 message, TW_MEMREF data) {
  if (!data) return Fail(TWCC_BADVALUE);
  switch (dataType) {
    case DAT_CAPABILITY: {
      auto* cap = static_cast<TW_CAPABILITY*>(data);
      if (cap->Cap != ICAP_XFERMECH || message != MSG_SET) return Fail(TWCC_CAPUNSUPPORTED);
      if (m_nState != 4) return Fail(TWCC_SEQERROR);
      auto* value = static_cast<TW_ONEVALUE*>(GlobalLock(cap->hContainer));
      const bool native = cap->ConType == TWON_ONEVALUE && value && value->ItemType == TWTY_UINT16 &&
                          value->Item == TWSX_NATIVE;
      if (value) GlobalUnlock(cap->hContainer);
      return native ? TWRC_SUCCESS : Fail(TWCC_BADVALUE);
    }
    case DAT_USERINTERFACE: {
      auto* ui = static_cast<TW_USERINTERFACE*>(data);
      if (message == MSG_ENABLEDS) {
        if (m_nState != 4) return Fail(TWCC_SEQERROR);
        DropPending();
        if (!m_pUi || !m_pUi->ShowSource(ui->hParent, *this)) return Fail(TWCC_OPERATIONERROR);
        m_nState = 5;
        return TWRC_SUCCESS;
      }
      if (message == MSG_DISABLEDS) {
        // Also with a transfer announced but not taken (state 6): an application that refused it could
        // otherwise never take the window down.
        if (m_nState != 5 && m_nState != 6) return Fail(TWCC_SEQERROR);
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
        // Ready only when a scan is waiting and no transfer runs: an event left over from before is
        // still the source's, but asks for nothing.
        if (m_nState != 5 || !m_hScanned) return TWRC_DSEVENT;
        m_nPending = 1;
        m_nState = 6;
      }
      event->TWMessage = posted;
      return TWRC_DSEVENT;
    }
    case DAT_IMAGENATIVEXFER: {
      if (message != MSG_GET) return Fail(TWCC_BADPROTOCOL);
      if (m_nState != 6) return Fail(TWCC_SEQERROR);
      if (!m_hScanned) return TWRC_CANCEL;
      *static_cast<TW_HANDLE*>(data) = m_hScanned;  // the application owns it now
      m_hScanned = nullptr;
      m_nState = 7;
      return TWRC_XFERDONE;
    }
    case DAT_PENDINGXFERS: {
      auto* pending = static_cast<TW_PENDINGXFERS*>(data);
      if (message == MSG_GET) {
        if (m_nState < 4) return Fail(TWCC_SEQERROR);
        pending->Count = static_cast<TW_UINT16>(m_nPending);
        return TWRC_SUCCESS;
      }
      if (message == MSG_ENDXFER || message == MSG_RESET) {
        if (m_nState != 6 && m_nState != 7) return Fail(TWCC_SEQERROR);
        m_nPending = 0;
        pending->Count = 0;
        m_nState = 5;
        return TWRC_SUCCESS;
      }
      return Fail(TWCC_BADPROTOCOL);
    }
  }
  return Fail(TWCC_BADPROTOCOL);
}

}  // namespace fw
