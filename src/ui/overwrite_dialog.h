#pragma once

#include <QDialog>

#include "pipeline/build_host.h"

namespace fw {

// The "Warning" box of the conversion pass: Yes, Yes To All, No, No To All. After exec(), Answer() is
// the button pressed; Enter presses No, and Escape or closing the box answers No as well.
class COverwriteDialog : public QDialog {
  Q_OBJECT

 public:
  COverwriteDialog(const QString& caption, const QString& text, QWidget* parent = nullptr);

  OverwriteAnswer Answer() const { return m_answer; }

 private:
  OverwriteAnswer m_answer = OverwriteAnswer::kNo;
};

}  // namespace fw
