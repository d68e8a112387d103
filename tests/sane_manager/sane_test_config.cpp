#include "sane_test_config.h"

#include <dlfcn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

// SANE's test backend now and then loses the buffer of its reader thread, and holds strings that become
// unreachable when SANE unloads it. Not ours to fix: the backend is kept loaded so that its frames can be
// named, and its own leaks are not reported.
extern "C" const char* __lsan_default_suppressions() { return "leak:libsane-test.so\n"; }

namespace fw::test {

SaneTestConfig::SaneTestConfig() {
  ::mkdir((m_dir / "sane").c_str(), 0755);
  WriteFile(m_dir / "sane/dll.conf", "fwfake\ntest\n");
  // The backend's own defaults, written out so that no installed test.conf can change them.
  WriteFile(m_dir / "sane/test.conf", "number_of_devices 2\nmode Gray\ndepth 8\nresolution 50.0\n");
  m_strConfigHome = m_dir / "config";
  ::mkdir(m_strConfigHome.c_str(), 0755);
  ::setenv("SANE_CONFIG_DIR", (m_dir / "sane").c_str(), 1);
  ::setenv("XDG_CONFIG_HOME", m_strConfigHome.c_str(), 1);
  // SANE's dll backend looks for libsane-fwfake.so.1 on this path before its own directory.
  const char* path = std::getenv("LD_LIBRARY_PATH");
  ::setenv(
      "LD_LIBRARY_PATH",
      (std::string(FAKE_BACKEND_DIR) + (path && *path ? std::string(":") + path : std::string())).c_str(), 1);
  ::setenv("FOLIOWEAVE_SANE_HELPER", SANE_HELPER_PATH, 1);
  ::dlopen(SANE_BACKEND_DIR "/libsane-test.so.1", RTLD_NOW | RTLD_NODELETE);
}

bool RunScanimage(const std::string& args, std::string* pnm) {
  for (int attempt = 0; attempt < 3; ++attempt) {
    FILE* pipe =
        ::popen(("timeout 10 scanimage -d test:0 --format=pnm " + args + " 2>/dev/null").c_str(), "r");
    if (!pipe) return false;
    pnm->clear();
    char buffer[65536];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof(buffer), pipe)) > 0;) pnm->append(buffer, n);
    const int status = ::pclose(pipe);
    if (status == 0) return true;
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 124) return false;  // failed, not hung
  }
  return false;
}

const SaneTestConfig& SaneTestConfig::Use() {
  static const SaneTestConfig config;
  ::unlink((config.m_strConfigHome + "/QuillmoorLabs/folioweave-twain-source").c_str());
  ::unlink((config.m_strConfigHome + "/QuillmoorLabs/folioweave-scanner.conf").c_str());
  return config;
}

}  // namespace fw::test
