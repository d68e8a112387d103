#include "ui/color_swatch.h"

#include <QTextCursor>

namespace fw {

QColor ColorFromRgb(uint32_t crRgb) {
  // Bits above the lower 24 are ignored. 0xFF8000 gives red 255, green 128, blue 0.
  return QColor(static_cast<int>((crRgb >> 16) & 0xFF), static_cast<int>((crRgb >> 8) & 0xFF),
                static_cast<int>(crRgb & 0xFF));
}

uint32_t RgbFromColor(const QColor& color) {
  // Brings a colour held in another model, such as HSV, to RGB first; alpha is dropped.
  QColor rgb = color.toRgb();
  return (static_cast<uint32_t>(rgb.red()) << 16) | (static_cast<uint32_t>(rgb.green()) << 8) |
         static_cast<uint32_t>(rgb.blue());
}

CColorSwatch::CColorSwatch(const QString& word, bool bUnderlined, QWidget* parent)
    : QTextEdit(parent), m_strWord(word) {
  setReadOnly(true);
  setFocusPolicy(Qt::NoFocus);
  setTextInteractionFlags(Qt::NoTextInteraction);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setLineWrapMode(QTextEdit::NoWrap);
  setFrameShape(QFrame::Box);
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  setAlignment(Qt::AlignCenter);
  viewport()->setAutoFillBackground(true);
  QTextCharFormat format;
  format.setFontWeight(QFont::Bold);
  format.setFontUnderline(bUnderlined);
  QTextCursor cursor(document());
  cursor.insertText(m_strWord, format);
  document()->setDefaultTextOption(QTextOption(Qt::AlignCenter));
  SetColors(0xFFFFFF, 0x000000);
}

void CColorSwatch::SetColors(uint32_t crBackground, uint32_t crText) {
  QPalette pal = palette();
  pal.setColor(QPalette::Base, ColorFromRgb(crBackground));
  setPalette(pal);
  // Only the colour of the word's format changes; bold and underline stay as set.
  QTextCursor cursor(document());
  cursor.select(QTextCursor::Document);
  QTextCharFormat colour;
  colour.setForeground(ColorFromRgb(crText));
  cursor.mergeCharFormat(colour);
}

QTextCharFormat CColorSwatch::WordFormat() const {
  QTextCursor cursor(document());
  cursor.setPosition(1);  // the format of the first character
  return cursor.charFormat();
}

QColor CColorSwatch::TextColor() const { return WordFormat().foreground().color(); }
QColor CColorSwatch::BackgroundColor() const { return palette().color(QPalette::Base); }
bool CColorSwatch::IsBold() const { return WordFormat().fontWeight() >= QFont::Bold; }
bool CColorSwatch::IsUnderlined() const { return WordFormat().fontUnderline(); }

QSize CColorSwatch::sizeHint() const {
  QFont bold = font();
  bold.setBold(true);
  QFontMetrics fm(bold);
  return QSize(fm.horizontalAdvance(m_strWord) + 24, fm.height() + 2 * frameWidth() + 10);
}

}  // namespace fw
