#include "ui/preferences_dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QSpinBox>
#include <QThread>
#include <QVBoxLayout>
#include <algorithm>
#include <iterator>

namespace fw {

namespace {

// The choices of the existing-thumbnails box, in its order.
constexpr ExistingThumbnails kExistingOrder[] = {ExistingThumbnails::kAsk, ExistingThumbnails::kRemakeChanged,
                                                 ExistingThumbnails::kRemakeAll};

}  // namespace

CPreferencesDialog::CPreferencesDialog(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("preferences"));
  setWindowTitle(tr("Preferences"));
  auto* layout = new QVBoxLayout(this);

  auto* build = new QGroupBox(tr("Generate and View"), this);
  auto* form = new QFormLayout(build);
  m_pExisting = new QComboBox(build);
  m_pExisting->setObjectName(QStringLiteral("existingThumbnails"));
  m_pExisting->addItem(tr("Ask each time"));
  m_pExisting->addItem(tr("Remake only those whose photo changed"));
  m_pExisting->addItem(tr("Remake them all"));
  m_pExisting->setToolTip(
      tr("What a build does with thumbnails it made before. Changed means the photo is newer than its "
         "thumbnail, or the thumbnail is not the size the settings now give. A file the gallery did not "
         "write is always asked about."));
  form->addRow(tr("&Existing thumbnails:"), m_pExisting);

  m_pJobs = new QSpinBox(build);
  m_pJobs->setObjectName(QStringLiteral("jobs"));
  m_pJobs->setRange(0, ProgramSettings::kMaxJobs);
  // 0 is shown as what it means on this computer.
  m_pJobs->setSpecialValueText(tr("One per core (%1)").arg(QThread::idealThreadCount()));
  m_pJobs->setToolTip(
      tr("How many photos are converted at once; the thumbnails are the same at any number."));
  form->addRow(tr("&Photos at once:"), m_pJobs);

  m_pFast = new QCheckBox(tr("&Fast: shrink large JPEG photos while reading them"), build);
  m_pFast->setObjectName(QStringLiteral("fast"));
  m_pFast->setToolTip(
      tr("Quicker for large photos, but the thumbnails' pixels differ slightly from an exact build."));
  form->addRow(m_pFast);

  m_pClean = new QCheckBox(tr("&Remove old gallery files when building"), build);
  m_pClean->setObjectName(QStringLiteral("clean"));
  m_pClean->setToolTip(
      tr("Generate also removes the files an earlier build of this gallery wrote that it no longer "
         "writes, while they are unchanged."));
  form->addRow(m_pClean);

  m_pOpenFolder = new QCheckBox(tr("&Open the gallery's folder after Generate"), build);
  m_pOpenFolder->setObjectName(QStringLiteral("openFolder"));
  m_pOpenFolder->setToolTip(
      tr("Shows the written pages in the file manager. View opens the first page instead."));
  form->addRow(m_pOpenFolder);

  m_pApplyFirst = new QCheckBox(tr("Generate and View &apply the pages' changes first"), build);
  m_pApplyFirst->setObjectName(QStringLiteral("applyFirst"));
  m_pApplyFirst->setToolTip(
      tr("Generate and View stay available while a caption, group, order or setting is not applied yet, "
         "and apply it (as Apply does, one step of Undo) before they build. Off, they wait for Apply "
         "or Cancel."));
  form->addRow(m_pApplyFirst);
  layout->addWidget(build);

  auto* note = new QLabel(tr("These settings are the program's own and apply to every gallery."), this);
  note->setWordWrap(true);
  layout->addWidget(note);

  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  connect(buttons, &QDialogButtonBox::accepted, this, &CPreferencesDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &CPreferencesDialog::reject);
  layout->addWidget(buttons);

  SetSettings(ProgramSettings::Load());
}

ProgramSettings CPreferencesDialog::Settings() const {
  ProgramSettings settings;
  settings.m_nJobs = m_pJobs->value();
  settings.m_bFast = m_pFast->isChecked();
  settings.m_existing = kExistingOrder[std::max(0, m_pExisting->currentIndex())];
  settings.m_bOpenFolder = m_pOpenFolder->isChecked();
  settings.m_bClean = m_pClean->isChecked();
  settings.m_bApplyFirst = m_pApplyFirst->isChecked();
  return settings;
}

void CPreferencesDialog::SetSettings(const ProgramSettings& settings) {
  m_pJobs->setValue(settings.m_nJobs);
  m_pFast->setChecked(settings.m_bFast);
  for (int i = 0; i < static_cast<int>(std::size(kExistingOrder)); ++i)
    if (kExistingOrder[i] == settings.m_existing) m_pExisting->setCurrentIndex(i);
  m_pOpenFolder->setChecked(settings.m_bOpenFolder);
  m_pClean->setChecked(settings.m_bClean);
  m_pApplyFirst->setChecked(settings.m_bApplyFirst);
}

void CPreferencesDialog::accept() {
  Settings().Save();
  QDialog::accept();
}

}  // namespace fw
