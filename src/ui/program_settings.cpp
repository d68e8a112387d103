#include "ui/program_settings.h"

#include <QSettings>
#include <QString>
#include <algorithm>

#include "pipeline/build_runner.h"

namespace fw {

namespace {

const char kJobsKey[] = "Build/Jobs";
const char kFastKey[] = "Build/Fast";
const char kExistingKey[] = "Build/ExistingThumbnails";
const char kOpenFolderKey[] = "Build/OpenFolder";
const char kCleanKey[] = "Build/Clean";
const char kApplyFirstKey[] = "Build/ApplyFirst";

struct ExistingName {
  ExistingThumbnails m_value;
  const char* m_pszName;
};
// The choice is stored as a word rather than a number, so reordering the enumeration does not
// change the meaning of stored settings. A new choice needs a row here, or Save would leave the
// old word in place.
constexpr ExistingName kExistingNames[] = {
    {ExistingThumbnails::kAsk, "ask"},
    {ExistingThumbnails::kRemakeChanged, "changed"},
    {ExistingThumbnails::kRemakeAll, "all"},
};

}  // namespace

ProgramSettings ProgramSettings::Load() {
  QSettings settings;
  ProgramSettings loaded;
  bool bNumber = false;
  const int jobs = settings.value(QLatin1String(kJobsKey), 0).toInt(&bNumber);
  loaded.m_nJobs = bNumber ? std::clamp(jobs, 0, kMaxJobs) : 0;
  loaded.m_bFast = settings.value(QLatin1String(kFastKey), false).toBool();
  const QString existing = settings.value(QLatin1String(kExistingKey)).toString();
  for (const ExistingName& name : kExistingNames)
    if (existing == QLatin1String(name.m_pszName)) loaded.m_existing = name.m_value;
  loaded.m_bOpenFolder = settings.value(QLatin1String(kOpenFolderKey), false).toBool();
  loaded.m_bClean = settings.value(QLatin1String(kCleanKey), false).toBool();
  loaded.m_bApplyFirst = settings.value(QLatin1String(kApplyFirstKey), false).toBool();
  return loaded;
}

void ProgramSettings::Save() const {
  QSettings settings;
  settings.setValue(QLatin1String(kJobsKey), m_nJobs);
  settings.setValue(QLatin1String(kFastKey), m_bFast);
  for (const ExistingName& name : kExistingNames)
    if (name.m_value == m_existing)
      settings.setValue(QLatin1String(kExistingKey), QLatin1String(name.m_pszName));
  settings.setValue(QLatin1String(kOpenFolderKey), m_bOpenFolder);
  settings.setValue(QLatin1String(kCleanKey), m_bClean);
  settings.setValue(QLatin1String(kApplyFirstKey), m_bApplyFirst);
}

// m_bOpenFolder is not passed on: the progress dialog acts on it itself once the build has
// completed.
void ProgramSettings::ApplyTo(BuildRunner& runner) const {
  runner.SetJobs(m_nJobs);
  runner.SetFast(m_bFast);
  runner.SetExistingThumbnails(m_existing);
  runner.SetClean(m_bClean);
}

}  // namespace fw
