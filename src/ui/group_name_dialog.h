#pragma once

#include <QDialog>

class QLineEdit;

namespace fw {

// "Group Name": one field of at most 64 characters, empty every time the dialog opens.
class CGroupNameDialog : public QDialog {
  Q_OBJECT

 public:
  static constexpr int kMaxLength = 64;

  explicit CGroupNameDialog(QWidget* parent = nullptr);

  QString GroupName() const;
  QLineEdit* NameField() const { return m_pName; }

 private:
  QLineEdit* m_pName = nullptr;
};

}  // namespace fw
