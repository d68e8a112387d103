#include <iostream>

#include "cli/commands.h"
#include "cli/setting_keys.h"
#include "document/folioweave_doc.h"

namespace fw::cli {

int RunSet(const Args& args) {
  if (args.size() < 2) return UsageError("set: a project file and at least one KEY=VALUE are needed");
  CFolioweaveDoc doc;
  if (!OpenProject(args[0], doc)) return kExitUsage;
  // Every assignment is checked before anything is written, so a bad one leaves the file untouched.
  GallerySettings changed = doc;
  for (std::size_t i = 1; i < args.size(); ++i) {
    std::size_t eq = args[i].find('=');
    if (eq == std::string::npos) return UsageError("set: expected KEY=VALUE, got \"" + args[i] + "\"");
    std::string name = args[i].substr(0, eq);
    const SettingKey* key = FindSettingKey(name);
    if (!key) return UsageError("set: unknown key \"" + name + "\"");
    std::string err;
    if (!AssignSetting(*key, args[i].substr(eq + 1), changed, &err)) return UsageError("set: " + err);
  }
  static_cast<GallerySettings&>(doc) = changed;
  return SaveProject(args[0], doc) ? kExitOk : kExitUsage;
}

}  // namespace fw::cli
