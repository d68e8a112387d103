#pragma once

#include <QDialog>
#include <vector>

#include "sane_manager/sane_backend.h"

class QListWidget;
class QPushButton;

namespace fw {

// "Select Source": the SANE devices, one a row, the current default selected; OK takes the selected one.
class SelectSourceDialog : public QDialog {
 public:
  SelectSourceDialog(QWidget* parent, const std::vector<SaneDeviceInfo>& devices, int current);
  // The chosen row after OK, -1 when none.
  int Chosen() const;

 private:
  QListWidget* m_pList;
  QPushButton* m_pOk;
};

}  // namespace fw
