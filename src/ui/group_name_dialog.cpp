#include "ui/group_name_dialog.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace fw {

CGroupNameDialog::CGroupNameDialog(QWidget* parent) : QDialog(parent) {
  setWindowTitle(tr("Group Name"));
  auto* layout = new QVBoxLayout(this);
  auto* label = new QLabel(tr("Enter Group Name:"), this);
  m_pName = new QLineEdit(this);
  m_pName->setObjectName(QStringLiteral("groupName"));
  m_pName->setMaxLength(kMaxLength);
  label->setBuddy(m_pName);
  layout->addWidget(label);
  layout->addWidget(m_pName);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  buttons->button(QDialogButtonBox::Ok)->setDefault(true);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  layout->addWidget(buttons);
  m_pName->setFocus();
}

QString CGroupNameDialog::GroupName() const { return m_pName->text(); }

}  // namespace fw
