#pragma once

#include <QDialog>
#include <string>

class QLabel;
class QListWidget;
class QPushButton;

namespace fw {

class DataSourceManager;

// "Select Source": the manager's devices, one a row, the current default selected; OK takes the selected
// one. The list may still be on its way when the dialog opens, and Refresh lists again: the rows follow
// the manager's list as it comes, and the dialog never waits for it.
class CSelectSourceDialog : public QDialog {
 public:
  CSelectSourceDialog(QWidget* parent, DataSourceManager& manager, const std::string& current);
  ~CSelectSourceDialog() override;
  // The chosen device's full name after OK, empty when none.
  std::string Chosen() const;

 private:
  void Fill();

  DataSourceManager& m_manager;
  std::string m_strCurrent;
  QLabel* m_pLabel;
  QListWidget* m_pList;
  QPushButton* m_pOk;
  QPushButton* m_pRefresh;
};

}  // namespace fw
