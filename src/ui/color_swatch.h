#pragma once

#include <QColor>
#include <QTextEdit>
#include <cstdint>

namespace fw {

// Colours are kept as 0xRRGGBB (the HTML order); these two are the only crossings to the toolkit's
// colour type, at the colour dialog and the swatches.
QColor ColorFromRgb(uint32_t crRgb);
uint32_t RgbFromColor(const QColor& color);

// A read-only rich-text swatch showing one word in a text colour on a background colour. Its
// character format is set once (bold, and underlined when asked); later only colours change.
class CColorSwatch : public QTextEdit {
  Q_OBJECT

 public:
  CColorSwatch(const QString& word, bool bUnderlined, QWidget* parent = nullptr);

  void SetColors(uint32_t crBackground, uint32_t crText);

  // What the swatch shows, read back from its text and palette.
  QColor TextColor() const;
  QColor BackgroundColor() const;
  bool IsBold() const;
  bool IsUnderlined() const;

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override { return sizeHint(); }

 private:
  QTextCharFormat WordFormat() const;

  QString m_strWord;
};

}  // namespace fw
