#pragma once

// The manager driven as an application drives it, without a display: the selection answers a name
// set by the test, the source window is only recorded, and events point to a TW_UINT16 (0: not the
// source's). The manager's helper process is real, and so are the backends.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "sane_manager/data_source_manager.h"
#include "sane_test_config.h"
#include "twain/twain_session.h"

namespace fw::test {

class ScriptedUi : public ManagerUi {
 public:
  void Attach(DataSourceManager&) override {}
  std::string ChooseSource(TW_HANDLE, DataSourceManager& manager, const std::string& current) override {
    m_listed = manager.Devices();
    m_strOffered = current;
    return m_strChoose;
  }
  bool ShowSource(TW_HANDLE, DataSourceManager&) override { return ++m_nShown, true; }
  void HideSource() override { ++m_nHidden; }
  bool TakeEvent(TW_MEMREF event, TW_UINT16* message) override {
    const TW_UINT16 posted = *static_cast<TW_UINT16*>(event);
    if (posted) *message = posted;
    return posted != 0;
  }

  std::string m_strChoose;  // empty: Cancel
  std::string m_strOffered = "?";
  int m_nShown = 0;
  int m_nHidden = 0;
  std::vector<SaneDeviceInfo> m_listed;
};

// Pumps the manager until `done` or the bound; false at the bound.
inline bool PumpUntil(DataSourceManager& manager, const std::function<bool()>& done, int ms = 30000) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  while (!done()) {
    if (std::chrono::steady_clock::now() > end) return false;
    manager.Pump(20);
  }
  return true;
}

struct PageResult {
  SaneHelperClient::ScanEnd m_end = SaneHelperClient::kFailed;
  ScannedImage m_image;
  std::string m_strWhy;
  bool m_bNoDocs = false;
};

class SaneManagerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto ui = std::make_unique<ScriptedUi>();
    m_ui = ui.get();
    m_manager = std::make_unique<DataSourceManager>(std::move(ui));
    m_app = TwainSession::ApplicationIdentity();
  }

  TW_UINT16 Call(TW_IDENTITY* dest, TW_UINT32 dg, TW_UINT16 dat, TW_UINT16 msg, TW_MEMREF data) {
    return m_manager->Entry(&m_app, dest, dg, dat, msg, data);
  }
  TW_UINT16 Condition() {
    TW_STATUS status{};
    m_manager->Entry(&m_app, nullptr, DG_CONTROL, DAT_STATUS, MSG_GET, &status);
    return status.ConditionCode;
  }
  // The words the manager gives for its last failure, as DAT_STATUSUTF8 hands them over.
  std::string Reason() {
    TW_STATUSUTF8 text{};
    if (m_manager->Entry(&m_app, nullptr, DG_CONTROL, DAT_STATUSUTF8, MSG_GET, &text) != TWRC_SUCCESS)
      return "";
    std::string words(static_cast<const char*>(GlobalLock(text.UTF8string)));
    GlobalUnlock(text.UTF8string);
    GlobalFree(text.UTF8string);
    return words;
  }
  // Opens the manager and waits for its first list.
  void OpenManager() {
    TW_HANDLE parent = nullptr;
    ASSERT_EQ(Call(nullptr, DG_CONTROL, DAT_PARENT, MSG_OPENDSM, &parent), TWRC_SUCCESS);
    ASSERT_TRUE(PumpUntil(*m_manager, [&] { return m_manager->Listed(); }));
  }
  // The identity the manager lists for a device, as an application finds it.
  TW_IDENTITY Listed(const std::string& name) {
    TW_IDENTITY id{};
    const auto& devices = m_manager->Devices();
    TW_UINT16 msg = MSG_GETFIRST;
    for (std::size_t i = 0; Call(nullptr, DG_CONTROL, DAT_IDENTITY, msg, &id) == TWRC_SUCCESS;
         ++i, msg = MSG_GETNEXT) {
      if (i < devices.size() && devices[i].m_strName == name) return id;
    }
    ADD_FAILURE() << name << " is not listed";
    return TW_IDENTITY{};
  }
  // Opens the default source (empty), or a device by its listed identity or, when short, its name.
  TW_IDENTITY OpenSource(const std::string& name = "") {
    TW_IDENTITY id{};
    if (name.size() > 33) {
      id = Listed(name);
    } else {
      std::strncpy(id.ProductName, name.c_str(), sizeof(id.ProductName) - 1);
    }
    EXPECT_EQ(Call(nullptr, DG_CONTROL, DAT_IDENTITY, MSG_OPENDS, &id), TWRC_SUCCESS) << Reason();
    return id;
  }
  TW_UINT16 CloseSource(TW_IDENTITY* source) {
    return Call(nullptr, DG_CONTROL, DAT_IDENTITY, MSG_CLOSEDS, source);
  }
  TW_UINT16 SetNative(TW_IDENTITY* source) {
    GlobalHandle container = GlobalAlloc(sizeof(TW_ONEVALUE));
    auto* value = static_cast<TW_ONEVALUE*>(GlobalLock(container));
    value->ItemType = TWTY_UINT16;
    value->Item = TWSX_NATIVE;
    GlobalUnlock(container);
    TW_CAPABILITY cap{ICAP_XFERMECH, TWON_ONEVALUE, container};
    const TW_UINT16 rc = Call(source, DG_CONTROL, DAT_CAPABILITY, MSG_SET, &cap);
    GlobalFree(container);
    return rc;
  }
  TW_UINT16 Enable(TW_IDENTITY* source) {
    TW_USERINTERFACE ui{1, 0, nullptr};
    return Call(source, DG_CONTROL, DAT_USERINTERFACE, MSG_ENABLEDS, &ui);
  }
  TW_UINT16 Disable(TW_IDENTITY* source) {
    TW_USERINTERFACE ui{255, 0, nullptr};
    return Call(source, DG_CONTROL, DAT_USERINTERFACE, MSG_DISABLEDS, &ui);
  }
  TW_UINT16 Event(TW_IDENTITY* source, TW_UINT16 posted, TW_UINT16* message) {
    TW_EVENT event{&posted, MSG_NULL};
    const TW_UINT16 rc = Call(source, DG_CONTROL, DAT_EVENT, MSG_PROCESSEVENT, &event);
    *message = event.TWMessage;
    return rc;
  }
  // One page through the manager's helper, as the source window asks for it. SANE's test backend now
  // and then hangs in its reader: a page not answered within the bound (a page takes well under a
  // second) has its helper ended and is asked once more, of a new helper; a second hang comes back as
  // a failed page that says so.
  static constexpr int kPageBoundMs = 30000;
  PageResult ScanPage(const std::string& device, const helper::ScanSettings& settings,
                      int boundMs = kPageBoundMs) {
    PageResult result;
    bool done = false;
    SaneHelperClient& helper = m_manager->Helper();
    helper.m_onScanned = [&](SaneHelperClient::ScanEnd end, ScannedImage& image, const std::string& why,
                             bool noDocs) {
      result = {end, std::move(image), why, noDocs};
      done = true;
    };
    for (int attempt = 1; attempt <= 2; ++attempt) {
      done = false;
      helper.Scan(device, settings);
      if (PumpUntil(
              *m_manager, [&] { return done; }, boundMs))
        break;
      std::fprintf(stderr, "%s: no answer to a scan within %d ms (attempt %d); its helper was ended\n",
                   device.c_str(), boundMs, attempt);
      helper.Kill("The scan did not answer.");
      result = PageResult();
      result.m_strWhy = "the scan hung twice (no answer within " + std::to_string(boundMs) + " ms each time)";
    }
    helper.m_onScanned = nullptr;
    return result;
  }

  const SaneTestConfig& m_config = SaneTestConfig::Use();
  ScriptedUi* m_ui = nullptr;
  std::unique_ptr<DataSourceManager> m_manager;
  TW_IDENTITY m_app{};
};

}  // namespace fw::test
