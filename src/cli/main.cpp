#include <iostream>
#include <string>

#include "cli/commands.h"

namespace {

const char kUsage[] =
    "usage:\n"
    "  folioweave-cli new [DIR] [-o FILE] [--no-auto-load] [--force]\n"
    "  folioweave-cli build FILE [--overwrite=ask|all|none] [--view] [--save]\n"
    "  folioweave-cli show FILE [--json]\n"
    "  folioweave-cli set FILE KEY=VALUE...\n"
    "  folioweave-cli add FILE IMAGE... [--caption TEXT] [--group NAME]\n";

}  // namespace

int main(int argc, char** argv) {
  using namespace fw::cli;
  if (argc < 2) {
    std::cerr << kUsage;
    return kExitUsage;
  }
  std::string command = argv[1];
  Args args(argv + 2, argv + argc);
  if (command == "new") return RunNew(args);
  if (command == "build") return RunBuild(args);
  if (command == "show") return RunShow(args);
  if (command == "set") return RunSet(args);
  if (command == "add") return RunAdd(args);
  if (command == "-h" || command == "--help" || command == "help") {
    std::cout << kUsage;
    return kExitOk;
  }
  std::cerr << "folioweave-cli: unknown command \"" << command << "\"\n" << kUsage;
  return kExitUsage;
}
