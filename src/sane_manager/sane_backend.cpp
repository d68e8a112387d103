/*
 * Brackets the use of the SANE library with sane_init and sane_exit, at most one open period at a
 * time, and copies its device list into the program's own strings.
 */
#include "sane_manager/sane_backend.h"

#include <sane/sane.h>

namespace fw {

SaneBackend::~SaneBackend() { Exit(); }

bool SaneBackend::Init(std::string* why) {
  if (m_bOpen) return true;
  SANE_Int version = 0;
  const SANE_Status status = sane_init(&version, nullptr);
  if (status != SANE_STATUS_GOOD) {
    if (why) *why = sane_strstatus(status);
    return false;
  }
  m_bOpen = true;
  return true;
}

void SaneBackend::Exit() {
  if (!m_bOpen) return;
  sane_exit();
  m_bOpen = false;
}

std::vector<SaneDeviceInfo> SaneBackend::Devices() const {
  std::vector<SaneDeviceInfo> devices;
  const SANE_Device** list = nullptr;
  // SANE_FALSE asks for network devices too. The list ends with a null pointer and belongs to
  // SANE, which may replace it on the next call, hence the copies.
  if (!m_bOpen || sane_get_devices(&list, SANE_FALSE) != SANE_STATUS_GOOD || !list) return devices;
  for (int i = 0; list[i]; ++i) {
    auto text = [](SANE_String_Const s) { return std::string(s ? s : ""); };
    devices.push_back(
        {text(list[i]->name), text(list[i]->vendor), text(list[i]->model), text(list[i]->type)});
  }
  return devices;
}

}  // namespace fw
