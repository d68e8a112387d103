#include "sane_manager/select_source_dialog.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace fw {

SelectSourceDialog::SelectSourceDialog(QWidget* parent, const std::vector<SaneDeviceInfo>& devices,
                                       int current)
    : QDialog(parent) {
  setObjectName("SelectSourceDialog");
  setWindowTitle("Select Source");
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(new QLabel(devices.empty() ? "No scanner or camera was found." : "Sources:", this));
  m_pList = new QListWidget(this);
  m_pList->setObjectName("sources");
  for (const SaneDeviceInfo& d : devices) {
    const QString label = QString::fromStdString(d.m_strVendor + " " + d.m_strModel).trimmed();
    m_pList->addItem(QString("%1 (%2)").arg(label, QString::fromStdString(d.m_strName)));
  }
  if (current >= 0 && current < m_pList->count()) m_pList->setCurrentRow(current);
  layout->addWidget(m_pList);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  m_pOk = buttons->button(QDialogButtonBox::Ok);
  m_pOk->setText("Select");
  m_pOk->setEnabled(m_pList->currentRow() >= 0);
  layout->addWidget(buttons);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  connect(m_pList, &QListWidget::currentRowChanged, this, [this](int row) { m_pOk->setEnabled(row >= 0); });
  connect(m_pList, &QListWidget::itemDoubleClicked, this, &QDialog::accept);
  resize(360, 240);
}

int SelectSourceDialog::Chosen() const { return m_pList->currentRow(); }

}  // namespace fw
