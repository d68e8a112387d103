#pragma once

#include <string>
#include <vector>

namespace fw {

struct SaneDeviceInfo {
  std::string m_strName;  // what sane_open takes, e.g. "test:0"
  std::string m_strVendor;
  std::string m_strModel;
  std::string m_strType;
};

// The SANE library for the time the manager is open: sane_init on Init, sane_exit on Exit.
//
// SANE is not reentrant, and a backend may hang or crash: only the helper process (sane_helper_main.cpp)
// calls this, on its one thread; the tests call it in child processes of their own.
class SaneBackend {
 public:
  SaneBackend() = default;
  ~SaneBackend();
  SaneBackend(const SaneBackend&) = delete;
  SaneBackend& operator=(const SaneBackend&) = delete;

  bool Init(std::string* why);
  void Exit();
  bool IsOpen() const { return m_bOpen; }
  // Every device SANE reaches, local and networked, in SANE's order.
  std::vector<SaneDeviceInfo> Devices() const;

 private:
  bool m_bOpen = false;
};

}  // namespace fw
