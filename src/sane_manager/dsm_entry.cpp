#include "sane_manager/dsm_entry.h"

#include <memory>

#include "sane_manager/data_source_manager.h"
#include "sane_manager/qt_manager_ui.h"

namespace {

fw::DataSourceManager& Manager() {
  // Made on first use and never destroyed: the library is not unloaded, and tearing down windows and
  // SANE at process exit, after Qt is gone, would only risk a crash.
  static fw::DataSourceManager* manager = new fw::DataSourceManager(std::make_unique<fw::QtManagerUi>());
  return *manager;
}

}  // namespace

extern "C" __attribute__((visibility("default"))) fw::TW_UINT16 DSM_Entry(fw::TW_IDENTITY* pOrigin,
                                                                          fw::TW_IDENTITY* pDest,
                                                                          fw::TW_UINT32 DG, fw::TW_UINT16 DAT,
                                                                          fw::TW_UINT16 MSG,
                                                                          fw::TW_MEMREF pData) {
  return Manager().Entry(pOrigin, pDest, DG, DAT, MSG, pData);
}
