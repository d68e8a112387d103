#pragma once

#include <QDialog>
#include <QString>
#include <functional>
#include <optional>

class QCheckBox;
class QLineEdit;

namespace fw {

// File > New's "Gallery Properties": the image directory (changed only through Browse) and whether
// its images are loaded at once. A new dialog is made for every File > New.
class CGalleryPropertiesDialog : public QDialog {
  Q_OBJECT

 public:
  explicit CGalleryPropertiesDialog(QWidget* parent = nullptr);

  bool m_bAutoLoad = true;
  QString m_strDirectory;  // the home directory, ending in "/"

  // The folder chooser, replaceable by tests: a folder, or nothing for Cancel.
  std::function<std::optional<QString>(const QString& startDir)> m_chooseFolder;

  void OnBrowse();
  void accept() override;

  QLineEdit* DirectoryField() const { return m_pDirectory; }
  QCheckBox* AutoLoadBox() const { return m_pAutoLoad; }

 private:
  QLineEdit* m_pDirectory = nullptr;
  QCheckBox* m_pAutoLoad = nullptr;
};

}  // namespace fw
