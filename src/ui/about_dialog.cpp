#include "ui/about_dialog.h"

#include <QMessageBox>

namespace fw {

void ShowAboutBox(QWidget* parent) {
  QMessageBox::about(parent, QObject::tr("About Folioweave"), QObject::tr("Folioweave 1.1\nQuillmoor Labs"));
}

}  // namespace fw
