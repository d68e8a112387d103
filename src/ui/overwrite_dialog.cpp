#include "ui/overwrite_dialog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>

namespace fw {

COverwriteDialog::COverwriteDialog(const QString& caption, const QString& text, QWidget* parent)
    : QDialog(parent) {
  setWindowTitle(caption);
  auto* layout = new QVBoxLayout(this);
  auto* label = new QLabel(text, this);
  // The path on one line where it fits; very long thumbnail paths wrap instead of being cut.
  label->setWordWrap(true);
  label->setTextFormat(Qt::PlainText);
  label->setMinimumWidth(std::min(label->fontMetrics().horizontalAdvance(text) + 16, 760));
  layout->addWidget(label);
  auto* row = new QHBoxLayout;
  struct Answer {
    const char* m_pszText;
    OverwriteAnswer m_answer;
    const char* m_pszName;
  };
  const Answer answers[] = {{QT_TR_NOOP("&Yes"), OverwriteAnswer::kYes, "yes"},
                            {QT_TR_NOOP("Y&es To All"), OverwriteAnswer::kYesToAll, "yesToAll"},
                            {QT_TR_NOOP("&No"), OverwriteAnswer::kNo, "no"},
                            {QT_TR_NOOP("N&o To All"), OverwriteAnswer::kNoToAll, "noToAll"}};
  for (const Answer& answer : answers) {
    auto* button = new QPushButton(tr(answer.m_pszText), this);
    button->setObjectName(QString::fromLatin1(answer.m_pszName));
    button->setAutoDefault(false);
    // Enter answers as Escape does: keeping the file is the answer that loses nothing.
    if (answer.m_answer == OverwriteAnswer::kNo) button->setDefault(true);
    const OverwriteAnswer pressed = answer.m_answer;
    connect(button, &QPushButton::clicked, this, [this, pressed] {
      m_answer = pressed;
      accept();
    });
    row->addWidget(button);
  }
  layout->addLayout(row);
}

}  // namespace fw
