#include <iostream>

#include "base/file_lock.h"
#include "cli/commands.h"
#include "cli/setting_keys.h"
#include "document/folioweave_doc.h"
#include "document/setting_rules.h"

namespace fw::cli {

int RunSet(const std::string& file, const Args& assignments) {
  CFolioweaveDoc doc;
  FileLock lock;
  if (!OpenProjectToChange(file, doc, lock)) return kExitUsage;
  // Every assignment is checked before anything is written, so a bad one leaves the file untouched.
  GallerySettings changed = doc;
  std::vector<const SettingRule*> assigned;
  for (const std::string& assignment : assignments) {
    std::size_t eq = assignment.find('=');
    if (eq == std::string::npos) return UsageError("set: expected KEY=VALUE, got \"" + assignment + "\"");
    std::string name = assignment.substr(0, eq);
    const SettingRule* rule = FindSettingRule(name);
    if (!rule) return UsageError("set: " + UnknownKeyMessage(name));
    std::string err;
    if (!AssignSetting(*rule, assignment.substr(eq + 1), changed, &err)) return UsageError("set: " + err);
    assigned.push_back(rule);
  }
  // Only what is being set is judged, so that a project holding some other bad value can be mended
  // one setting at a time.
  for (const SettingRule* rule : assigned) {
    std::string problem = CheckSetting(*rule, changed);
    if (!problem.empty()) return UsageError("set: " + problem);
    if (rule->m_pszName == std::string("m_bFrames") || rule->m_pszName == std::string("m_bNoFrames")) {
      std::string style = CheckPageStyle(changed);
      if (!style.empty()) return UsageError("set: " + style);
    }
  }
  static_cast<GallerySettings&>(doc) = changed;
  return SaveProject(file, doc) ? kExitOk : kExitUsage;
}

}  // namespace fw::cli
