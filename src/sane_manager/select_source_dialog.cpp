#include "sane_manager/select_source_dialog.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include "sane_manager/data_source_manager.h"

namespace fw {

CSelectSourceDialog::CSelectSourceDialog(QWidget* parent, DataSourceManager& manager,
                                         const std::string& current)
    : QDialog(parent), m_manager(manager), m_strCurrent(current) {
  setObjectName("SelectSourceDialog");
  setWindowTitle("Select Source");
  auto* layout = new QVBoxLayout(this);
  m_pLabel = new QLabel(this);
  m_pLabel->setObjectName("listState");
  m_pLabel->setWordWrap(true);
  layout->addWidget(m_pLabel);
  m_pList = new QListWidget(this);
  m_pList->setObjectName("sources");
  layout->addWidget(m_pList);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  m_pOk = buttons->button(QDialogButtonBox::Ok);
  m_pOk->setText("Select");
  m_pRefresh = buttons->addButton("Refresh", QDialogButtonBox::ResetRole);
  m_pRefresh->setObjectName("refresh");
  layout->addWidget(buttons);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  connect(m_pList, &QListWidget::currentRowChanged, this, [this](int row) { m_pOk->setEnabled(row >= 0); });
  connect(m_pList, &QListWidget::itemDoubleClicked, this, &QDialog::accept);
  connect(m_pRefresh, &QPushButton::clicked, this, [this] {
    if (m_pList->currentItem())
      m_strCurrent = m_pList->currentItem()->data(Qt::UserRole).toString().toStdString();
    m_manager.Relist();
    Fill();
  });
  m_manager.m_onListChanged = [this] { Fill(); };
  Fill();
  resize(420, 260);
}

CSelectSourceDialog::~CSelectSourceDialog() { m_manager.m_onListChanged = nullptr; }

void CSelectSourceDialog::Fill() {
  const bool looking = !m_manager.Listed() || m_manager.Helper().Listing();
  const auto& devices = m_manager.Devices();
  if (m_pList->currentItem())
    m_strCurrent = m_pList->currentItem()->data(Qt::UserRole).toString().toStdString();
  m_pList->clear();
  for (const SaneDeviceInfo& d : devices) {
    const QString label = QString::fromStdString(d.m_strVendor + " " + d.m_strModel).trimmed();
    auto* item =
        new QListWidgetItem(QString("%1 (%2)").arg(label, QString::fromStdString(d.m_strName)), m_pList);
    item->setData(Qt::UserRole, QString::fromStdString(d.m_strName));
    if (d.m_strName == m_strCurrent) m_pList->setCurrentItem(item);
  }
  if (looking) {
    m_pLabel->setText(devices.empty() ? "Looking for scanners and cameras..."
                                      : "Sources (looking for more...):");
  } else if (devices.empty()) {
    m_pLabel->setText(QString::fromStdString(
        m_manager.ListProblem().empty() ? "No scanner or camera was found." : m_manager.ListProblem()));
  } else {
    m_pLabel->setText("Sources:");
  }
  m_pRefresh->setEnabled(!looking);
  m_pOk->setEnabled(m_pList->currentRow() >= 0);
}

std::string CSelectSourceDialog::Chosen() const {
  const QListWidgetItem* item = m_pList->currentItem();
  return item ? item->data(Qt::UserRole).toString().toStdString() : std::string();
}

}  // namespace fw
