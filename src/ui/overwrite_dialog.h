#pragma once

#include <QDialog>

namespace fw {

// The "Warning" box of the conversion pass: Yes, Yes To All, No, No To All. exec() returns the
// OverwriteAnswer of the button pressed; Enter and Escape give other results, which count as No.
class OverwriteDialog : public QDialog {
  Q_OBJECT

 public:
  OverwriteDialog(const QString& caption, const QString& text, QWidget* parent = nullptr);
};

}  // namespace fw
