#pragma once

#include <string>

#include "test_support.h"

namespace fw::test {

// A private SANE configuration naming SANE's `test` backend (two devices, test:0 and test:1) and the
// tests' own fake backend (fake_sane_backend.cpp: fwfake:...), found through the real dll.conf
// mechanism, and a private configuration home for the manager's default source and remembered
// settings, set in the environment. One for the whole process (SANE reads its configuration once), and
// inherited by the manager's helper processes.
// SANE's own front end on the test backend: `scanimage -d test:0 --format=pnm ARGS`, its output, and
// false when it failed. scanimage itself now and then hangs in the test backend (its reader thread), so
// each run has a time limit (10 s; a run takes milliseconds) and a hung run is made again, up to three times.
bool RunScanimage(const std::string& args, std::string* pnm);

class SaneTestConfig {
 public:
  // Sets the environment on the first call; every call forgets the manager's saved default source and
  // the remembered settings.
  static const SaneTestConfig& Use();
  const std::string& ConfigHome() const { return m_strConfigHome; }

 private:
  SaneTestConfig();

  TempDir m_dir;
  std::string m_strConfigHome;
};

}  // namespace fw::test
