#pragma once

#include <memory>
#include <string>
#include <vector>

#include "base/global_memory.h"
#include "sane_manager/manager_ui.h"
#include "sane_manager/sane_backend.h"
#include "sane_manager/sane_device.h"
#include "twain/twain_protocol.h"

namespace fw {

// A TWAIN Data Source Manager whose sources are SANE devices: the protocol's states 1 to 7 for one
// application and one open source at a time, the triplets a native-transfer application uses, and the
// condition code of the last failure for DAT_STATUS.
//
// A source's identity names its device: ProductName is the SANE device name (cut to 33 characters;
// opening matches such a cut name by its start), Manufacturer the vendor and ProductFamily the model.
// The default source is the one last chosen in the selection dialog, kept in
// $XDG_CONFIG_HOME/QuillmoorLabs/folioweave-twain-source (~/.config when unset), else SANE's first device.
//
// Thread contract: user-interface thread only (DSM_Entry is called there).
class DataSourceManager {
 public:
  explicit DataSourceManager(std::unique_ptr<ManagerUi> ui);
  ~DataSourceManager();
  DataSourceManager(const DataSourceManager&) = delete;
  DataSourceManager& operator=(const DataSourceManager&) = delete;

  TW_UINT16 Entry(TW_IDENTITY* origin, TW_IDENTITY* dest, TW_UINT32 group, TW_UINT16 dataType,
                  TW_UINT16 message, TW_MEMREF data);

  // For the source's window: the open device, and a finished scan's DIB (owned from here on), which the
  // next native transfer hands over.
  SaneDevice& Device() { return m_device; }
  void ImageScanned(GlobalHandle dib);

  int State() const { return m_nState; }
  static std::string DefaultSourceFile();

 private:
  TW_UINT16 Fail(TW_UINT16 condition);
  TW_UINT16 Identity(TW_UINT16 message, TW_IDENTITY* id);
  TW_UINT16 Source(TW_UINT16 dataType, TW_UINT16 message, TW_MEMREF data);
  void FillIdentity(const SaneDeviceInfo& device, TW_IDENTITY* id) const;
  int DefaultIndex(const std::vector<SaneDeviceInfo>& devices) const;
  void DropPending();

  std::unique_ptr<ManagerUi> m_pUi;
  SaneBackend m_sane;
  SaneDevice m_device;
  int m_nState = 1;
  TW_UINT16 m_nCondition = TWCC_SUCCESS;
  TW_HANDLE m_hParent = nullptr;
  TW_UINT32 m_nNextId = 1;
  TW_UINT32 m_nSourceId = 0;
  std::vector<SaneDeviceInfo> m_devices;  // as listed at the last GETFIRST
  std::size_t m_nNextListed = 0;
  GlobalHandle m_hScanned = nullptr;
  int m_nPending = 0;
};

}  // namespace fw
