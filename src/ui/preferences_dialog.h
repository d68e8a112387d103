#pragma once

#include <QDialog>

#include "ui/program_settings.h"

class QCheckBox;
class QComboBox;
class QSpinBox;

namespace fw {

// Edit > Preferences: the program's own settings (ProgramSettings), which apply to every gallery.
// It shows what is stored when it opens; OK stores what it shows, Cancel nothing. A build already
// running keeps what it started with.
class CPreferencesDialog : public QDialog {
  Q_OBJECT

 public:
  explicit CPreferencesDialog(QWidget* parent = nullptr);

  ProgramSettings Settings() const;
  void SetSettings(const ProgramSettings& settings);

  void accept() override;

 private:
  QSpinBox* m_pJobs = nullptr;
  QCheckBox* m_pFast = nullptr;
  QComboBox* m_pExisting = nullptr;
  QCheckBox* m_pOpenFolder = nullptr;
  QCheckBox* m_pClean = nullptr;
  QCheckBox* m_pApplyFirst = nullptr;
};

}  // namespace fw
