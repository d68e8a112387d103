/*
 * Converts between edit-field text and int, and makes fields whose validator limits typing to
 * digits.
 */
#include "ui/number_text.h"

#include <QLineEdit>
#include <QRegularExpressionValidator>
#include <climits>

namespace fw {

int AtoiText(const QString& text) {
  const QByteArray bytes = text.toLatin1();
  const char* p = bytes.constData();
  while (*p == ' ' || (*p >= '\t' && *p <= '\r')) ++p;
  bool bNegative = false;
  if (*p == '+' || *p == '-') bNegative = *p++ == '-';
  // long is what glibc's atoi converts through; its range is where the value saturates.
  long nValue = 0;
  for (; *p >= '0' && *p <= '9'; ++p) {
    int nDigit = *p - '0';
    if (!bNegative) {
      nValue = nValue > (LONG_MAX - nDigit) / 10 ? LONG_MAX : nValue * 10 + nDigit;
    } else {
      nValue = nValue < (LONG_MIN + nDigit) / 10 ? LONG_MIN : nValue * 10 - nDigit;
    }
  }
  // Where long has 64 bits, "4294967295" fits it and is cut to -1 here, which UnsignedText shows
  // as 4294967295 again. Negative values are built downwards so that LONG_MIN is reached without
  // overflow.
  return static_cast<int>(nValue);
}

QString UnsignedText(int nValue) { return QString::number(static_cast<unsigned>(nValue)); }

QLineEdit* NewDigitsField(QWidget* parent) {
  auto* field = new QLineEdit(parent);
  field->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), field));
  return field;
}

}  // namespace fw
