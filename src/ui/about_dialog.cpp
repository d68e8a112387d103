#include "ui/about_dialog.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QVBoxLayout>

#include "base/version.h"
#include "document/folioweave_doc.h"
#include "ui/hyperlink_static.h"
#include "ui/resources.h"
#include "ui/string_conversion.h"

namespace fw {

CAboutDialog::CAboutDialog(QWidget* parent) : QDialog(parent) {
  InitResources();
  setWindowTitle(tr("About Folioweave"));
  auto* top = new QHBoxLayout(this);
  auto* left = new QVBoxLayout;
  top->addLayout(left, 1);

  left->addWidget(new QLabel(tr("Folioweave Version %1").arg(QLatin1String(kVersion)), this));
  left->addWidget(new QLabel(tr("Copyright \u00A9 Quillmoor Labs. All rights reserved."), this));

  auto* maker = new QGroupBox(tr("Quillmoor Labs"), this);
  auto* makerLayout = new QVBoxLayout(maker);
  m_pLink = new CHyperlinkStatic(QString::fromLatin1(kMakerAddress), maker);
  m_pLink->AttachToText();
  makerLayout->addWidget(m_pLink, 0, Qt::AlignLeft);
  for (const QString& line :
       {tr("Quillmoor Labs makes small, careful tools"), tr("for people who take photographs."),
        tr("Folioweave turns a folder of pictures into"), tr("a web gallery you can put anywhere.")}) {
    makerLayout->addWidget(new QLabel(line, maker));
  }
  left->addWidget(maker);

  auto* resources = new QGroupBox(tr("System Resources:"), this);
  auto* grid = new QGridLayout(resources);
  m_pMemory = new QLabel(MemoryFigure(FreeMemoryKb()), resources);
  m_pDisk = new QLabel(DiskFigure(FreeDiskSpace(".")), resources);
  m_pMemory->setObjectName(QStringLiteral("memoryFigure"));
  m_pDisk->setObjectName(QStringLiteral("diskFigure"));
  grid->addWidget(new QLabel(tr("Free Memory:"), resources), 0, 0);
  grid->addWidget(m_pMemory, 0, 1);
  grid->addWidget(new QLabel(tr("Free Disk Space:"), resources), 1, 0);
  grid->addWidget(m_pDisk, 1, 1);
  grid->setColumnStretch(1, 1);
  left->addWidget(resources);

  auto* right = new QVBoxLayout;
  auto* icon = new QLabel(this);
  icon->setPixmap(QPixmap(QStringLiteral(":/folioweave-48.png")));
  icon->setObjectName(QStringLiteral("appIcon"));
  right->addWidget(icon, 0, Qt::AlignHCenter);
  auto* ok = new QPushButton(tr("OK"), this);
  ok->setDefault(true);
  connect(ok, &QPushButton::clicked, this, &QDialog::accept);
  right->addWidget(ok);
  right->addStretch(1);
  top->addLayout(right);
  setFixedSize(sizeHint());
}

QString CAboutDialog::MemoryFigure(std::optional<uint64_t> nFreeKb) {
  if (!nFreeKb) return tr("Unavailable");
  return tr("%1 KB").arg(*nFreeKb);
}

QString CAboutDialog::DiskFigure(const std::optional<DiskSpace>& space) {
  if (!space) return tr("Unavailable");
  return tr("%1 KB Free on %2").arg(space->m_nFreeKb).arg(Q(space->m_strMountPoint));
}

void ShowAboutBox(QWidget* parent) {
  CAboutDialog dialog(parent);
  dialog.exec();
}

}  // namespace fw
