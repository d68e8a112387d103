#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/global_memory.h"
#include "sane_manager/helper_protocol.h"
#include "sane_manager/manager_ui.h"
#include "sane_manager/sane_backend.h"
#include "sane_manager/sane_helper_client.h"
#include "twain/twain_protocol.h"

namespace fw {

// A TWAIN Data Source Manager whose sources are SANE devices: the protocol's states 1 to 7 for one
// application and one open source at a time, the triplets a native-transfer application uses, and the
// condition code and words (DAT_STATUSUTF8) of the last failure.
//
// SANE itself runs in a helper process (SaneHelperClient). The devices are listed once per run, in the
// background, from the first MSG_OPENDSM on, and again when the selection dialog asks; until the first
// list is in, MSG_GETFIRST and MSG_GETDEFAULT fail with TWCC_STILLLISTING. Opening waits for the helper
// at most kOpenTimeoutMs; scans never block the caller.
//
// A source's identity names its device: ProductName is the SANE device name cut to 33 characters, so
// the full name is kept in the manager's own table beside the Id the identity carries; opening goes by
// that Id, and by the name only for an identity from elsewhere (a cut name that fits several devices is
// refused, not guessed). Manufacturer is the vendor and ProductFamily the model. The default source is
// the one last chosen in the selection dialog, kept by its full name in
// $XDG_CONFIG_HOME/QuillmoorLabs/folioweave-twain-source (~/.config when unset), else the first listed.
//
// Thread contract: user-interface thread only (DSM_Entry is called there); the helper's answers are
// handled inside Pump, which Entry calls first and the windows call from a timer.
class DataSourceManager {
 public:
  static constexpr int kOpenTimeoutMs = 15000;

  explicit DataSourceManager(std::unique_ptr<ManagerUi> ui, std::string helperPath = std::string());
  ~DataSourceManager();
  DataSourceManager(const DataSourceManager&) = delete;
  DataSourceManager& operator=(const DataSourceManager&) = delete;

  TW_UINT16 Entry(TW_IDENTITY* origin, TW_IDENTITY* dest, TW_UINT32 group, TW_UINT16 dataType,
                  TW_UINT16 message, TW_MEMREF data);

  // The devices of the last list, and whether one has come in this run.
  const std::vector<SaneDeviceInfo>& Devices() const { return m_devices; }
  bool Listed() const { return m_bListed; }
  const std::string& ListProblem() const { return m_strListWhy; }
  // Lists again (Select Source's Refresh); OnListChanged hears the new list.
  void Relist();
  std::function<void()> m_onListChanged;

  // For the source's window: the open device's full name and options, the helper that scans, and the
  // finished pages' DIBs (owned from here on), which the next native transfers hand over one by one.
  const std::string& SourceName() const { return m_strSourceName; }
  const helper::DeviceOptions& SourceOptions() const { return m_options; }
  SaneHelperClient& Helper() { return m_helper; }
  void ImagesScanned(std::vector<GlobalHandle> dibs);
  void Pump(int timeoutMs) { m_helper.Pump(timeoutMs); }

  int State() const { return m_nState; }
  static std::string DefaultSourceFile();

 private:
  TW_UINT16 Fail(TW_UINT16 condition, const std::string& why = std::string());
  TW_UINT16 Identity(TW_UINT16 message, TW_IDENTITY* id);
  TW_UINT16 Source(TW_UINT16 dataType, TW_UINT16 message, TW_MEMREF data);
  TW_UINT16 OpenSource(TW_IDENTITY* id);
  TW_UINT16 StatusText(TW_STATUSUTF8* text);
  void FillIdentity(const SaneDeviceInfo& device, TW_IDENTITY* id);
  TW_UINT32 KnownId(const std::string& name);
  std::string SavedDefault() const;
  int DefaultIndex() const;
  void Listed(const std::vector<SaneDeviceInfo>& devices, const std::string& why);
  void DropPending();

  struct Known {
    TW_UINT32 m_nId;
    std::string m_strName;
  };

  std::unique_ptr<ManagerUi> m_pUi;
  SaneHelperClient m_helper;
  int m_nState = 1;
  TW_UINT16 m_nCondition = TWCC_SUCCESS;
  std::string m_strReason;
  TW_HANDLE m_hParent = nullptr;
  TW_UINT32 m_nNextId = 1;
  TW_UINT32 m_nSourceId = 0;
  std::string m_strSourceName;
  helper::DeviceOptions m_options;
  bool m_bListed = false;
  std::string m_strListWhy;
  std::vector<SaneDeviceInfo> m_devices;
  std::vector<SaneDeviceInfo> m_enumerated;  // as listed at the last GETFIRST
  std::size_t m_nNextListed = 0;
  std::vector<Known> m_known;  // every device seen this run, with the Id its identities carry
  std::vector<GlobalHandle> m_scanned;
};

}  // namespace fw
