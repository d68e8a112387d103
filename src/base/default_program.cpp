/*
 * Starts xdg-open as a child process with a reset signal state and returns once it is spawned.
 */
#include "base/default_program.h"

#include <signal.h>
#include <spawn.h>
#include <unistd.h>

#include "base/file_system.h"

extern char** environ;

namespace fw {

bool OpenWithDefaultProgram(const std::string& path, int* pid) {
  const std::string native = NativePath(path);
  const char* argv[] = {"xdg-open", native.c_str(), nullptr};
  // A build blocks SIGINT and SIGTERM to wait for them; the program must not inherit that.
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  sigset_t none, defaults;
  sigemptyset(&none);
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGINT);
  sigaddset(&defaults, SIGTERM);
  posix_spawnattr_setsigmask(&attr, &none);
  // An ignored signal stays ignored across exec, so emptying the mask alone would not be enough.
  posix_spawnattr_setsigdefault(&attr, &defaults);
  // The mask and the default set take effect only when these flags name them.
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
  pid_t child = 0;
  // posix_spawnp returns the error number itself, and 0 means started.
  int failed = posix_spawnp(&child, "xdg-open", nullptr, &attr, const_cast<char* const*>(argv), environ);
  posix_spawnattr_destroy(&attr);
  if (failed == 0 && pid) *pid = child;
  return failed == 0;
}

}  // namespace fw
