#pragma once

#include <string>

#include "test_support.h"

namespace fw::test {

// A private SANE configuration naming only the `test` backend (two devices, test:0 and test:1), and a
// private configuration home for the manager's default source, set in the environment. One for the whole
// process: SANE reads its configuration directory once and keeps it.
class SaneTestConfig {
 public:
  // Sets the environment on the first call; every call forgets the manager's saved default source.
  static const SaneTestConfig& Use();
  const std::string& ConfigHome() const { return m_strConfigHome; }

 private:
  SaneTestConfig();

  TempDir m_dir;
  std::string m_strConfigHome;
};

}  // namespace fw::test
