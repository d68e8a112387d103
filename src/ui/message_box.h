#pragma once

#include <QMessageBox>
#include <QString>

namespace fw {

// A modal message box whose text is shown as typed: paths and captions may contain "<" and "&",
// which Qt would otherwise take for markup.
QMessageBox::StandardButton ShowMessage(QWidget* parent, QMessageBox::Icon icon, const QString& caption,
                                        const QString& text,
                                        QMessageBox::StandardButtons buttons = QMessageBox::Ok,
                                        QMessageBox::StandardButton defaultButton = QMessageBox::NoButton);

}  // namespace fw
