#include "app/gallery_properties_dialog.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "base/file_system.h"
#include "base/paths.h"
#include "ui/string_conversion.h"

namespace fw {

CGalleryPropertiesDialog::CGalleryPropertiesDialog(QWidget* parent)
    : QDialog(parent), m_strDirectory(Q(HomeDirectory())) {
  setWindowTitle(tr("Gallery Properties"));
  m_chooseFolder = [this](const QString& startDir) -> std::optional<QString> {
    QString dir = QFileDialog::getExistingDirectory(this, tr("Browse for Image Directory:"), startDir,
                                                    QFileDialog::ShowDirsOnly);
    if (dir.isEmpty()) return std::nullopt;
    return dir;
  };
  auto* grid = new QGridLayout(this);
  auto* label = new QLabel(tr("&Image Directory:"), this);
  m_pDirectory = new QLineEdit(m_strDirectory, this);
  m_pDirectory->setReadOnly(true);
  m_pDirectory->setMinimumWidth(260);
  label->setBuddy(m_pDirectory);
  auto* browse = new QPushButton(tr("&Browse"), this);
  browse->setAutoDefault(false);
  m_pAutoLoad = new QCheckBox(tr("&Automatically Load Images"), this);
  m_pAutoLoad->setChecked(m_bAutoLoad);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  buttons->button(QDialogButtonBox::Ok)->setDefault(true);
  grid->addWidget(label, 0, 0, 1, 2);
  grid->addWidget(m_pDirectory, 1, 0);
  grid->addWidget(browse, 1, 1);
  grid->addWidget(m_pAutoLoad, 2, 0, 1, 2);
  grid->addWidget(buttons, 3, 0, 1, 2);
  connect(browse, &QPushButton::clicked, this, &CGalleryPropertiesDialog::OnBrowse);
  connect(buttons, &QDialogButtonBox::accepted, this, &CGalleryPropertiesDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &CGalleryPropertiesDialog::reject);
}

void CGalleryPropertiesDialog::OnBrowse() {
  std::optional<QString> chosen = m_chooseFolder(m_pDirectory->text());
  if (!chosen) return;
  std::string dir = S(*chosen);
  // The document's directories end in a separator.
  if (!dir.empty()) dir = WithTrailingSeparator(dir);
  m_pDirectory->setText(Q(dir));
}

void CGalleryPropertiesDialog::accept() {
  m_strDirectory = m_pDirectory->text();
  m_bAutoLoad = m_pAutoLoad->isChecked();
  QDialog::accept();
}

}  // namespace fw
