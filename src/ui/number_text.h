#pragma once

#include <QString>

class QLineEdit;
class QWidget;

namespace fw {

// Numbers in the pages' edit fields: shown as unsigned decimal, read back as the C library's atoi
// reads them (leading blanks, a sign, the leading digits; no digits give 0). An overlong number
// saturates as strtol does before it is cut to int, so nothing a user types is undefined.
int AtoiText(const QString& text);
QString UnsignedText(int nValue);

// An edit field that accepts digits only.
QLineEdit* NewDigitsField(QWidget* parent);

}  // namespace fw
