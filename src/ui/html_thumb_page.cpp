#include "ui/html_thumb_page.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QDir>
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QVBoxLayout>

#include "base/paths.h"
#include "document/folioweave_doc.h"
#include "document/setting_rules.h"
#include "ui/number_text.h"
#include "ui/page_host.h"
#include "ui/string_conversion.h"

namespace fw {

namespace {

// A radio group whose buttons stand apart from those of the page's other groups.
QButtonGroup* Group(QObject* owner, std::initializer_list<QRadioButton*> buttons) {
  // The owner deletes the group; the buttons are only referenced by it and still belong to their
  // parent widget.
  auto* group = new QButtonGroup(owner);
  for (QRadioButton* b : buttons) group->addButton(b);
  return group;
}

// Hidden controls keep their room, so that the page does not jump when "BMP" is chosen.
void KeepRoomWhenHidden(QWidget* w) {
  // sizePolicy() returns a copy, so the changed policy has to be set again to take effect.
  QSizePolicy policy = w->sizePolicy();
  policy.setRetainSizeWhenHidden(true);
  w->setSizePolicy(policy);
}

}  // namespace

CHTMLThumbPage::CHTMLThumbPage(PageHost& host, QWidget* parent)
    : CGalleryPage(host, tr("Image Options"), parent) {
  // The dialog returns an empty string on Cancel, which is turned into "nothing" here so that
  // OnBrowse can tell Cancel from a chosen folder.
  m_chooseFolder = [this](const QString& startDir) -> std::optional<QString> {
    QString dir = QFileDialog::getExistingDirectory(this, tr("Browse for Thumbnail Directory:"), startDir,
                                                    QFileDialog::ShowDirsOnly);
    if (dir.isEmpty()) return std::nullopt;
    return dir;
  };
}

void CHTMLThumbPage::CreateControls() {
  auto* page = new QGridLayout(Content());
  page->setContentsMargins(0, 0, 0, 0);
  QGroupBox* props = CreatePropertiesBox();
  QGroupBox* spacing = CreateSpacingBox();
  QGroupBox* vert =
      CreateAlignmentBox(tr("Vertical Alignment:"),
                         {{&m_pTop, kIdVertTop}, {&m_pBottom, kIdVertBottom}, {&m_pMiddle, kIdVertCenter}},
                         {tr("Top"), tr("Bottom"), tr("Center")});
  QGroupBox* horz =
      CreateAlignmentBox(tr("Horizontal Alignment:"),
                         {{&m_pLeft, kIdHorzLeft}, {&m_pRight, kIdHorzRight}, {&m_pCenter, kIdHorzCenter}},
                         {tr("Left"), tr("Right"), tr("Center")});
  page->addWidget(props, 0, 0, 1, 3);
  page->addWidget(spacing, 1, 0);
  page->addWidget(vert, 1, 1);
  page->addWidget(horz, 1, 2);
  page->setRowStretch(2, 1);
}

QGroupBox* CHTMLThumbPage::CreatePropertiesBox() {
  auto* props = new QGroupBox(tr("Thumbnail Properties:"), Content());
  auto* grid = new QGridLayout(props);
  auto label = [&](const QString& text, QWidget* buddy, int row, int col) {
    auto* l = new QLabel(text, props);
    l->setBuddy(buddy);
    grid->addWidget(l, row, col);
  };

  m_pThumbDir = new QLineEdit(props);
  auto* browse = new QPushButton(tr("Browse"), props);
  browse->setAutoDefault(false);
  label(tr("Save Directory:"), m_pThumbDir, 0, 0);
  grid->addWidget(m_pThumbDir, 0, 1, 1, 3);
  grid->addWidget(browse, 0, 4);
  RegisterControl(m_pThumbDir, kIdThumbDir, 0x102);
  RegisterControl(browse, kIdThumbBrowse, 0x102);

  m_pWidth = NewDigitsField(props);
  m_pUseWidth = new QCheckBox(tr("Use Width"), props);
  label(tr("Width:"), m_pWidth, 1, 0);
  grid->addWidget(m_pWidth, 1, 1);
  grid->addWidget(m_pUseWidth, 1, 2);
  RegisterControl(m_pWidth, kIdThumbWidth, 0x103);
  RegisterControl(m_pUseWidth, kIdUseWidth, 0x103);

  m_pHeight = NewDigitsField(props);
  m_pUseHeight = new QCheckBox(tr("Use Height"), props);
  label(tr("Height:"), m_pHeight, 2, 0);
  grid->addWidget(m_pHeight, 2, 1);
  grid->addWidget(m_pUseHeight, 2, 2);
  RegisterControl(m_pHeight, kIdThumbHeight, 0x103);
  RegisterControl(m_pUseHeight, kIdUseHeight, 0x103);
  // Beside both sizes, since it uses both.
  m_pFitInBox = new QCheckBox(tr("Fit Inside Width \u00d7 Height"), props);
  if (const SettingRule* rule = FindSettingRule("m_bFitInBox"))
    m_pFitInBox->setToolTip(QString::fromUtf8(rule->m_pszHelp));
  grid->addWidget(m_pFitInBox, 1, 3, 2, 1, Qt::AlignVCenter);
  RegisterControl(m_pFitInBox, kIdFitInBox, 0x103);

  m_pSuffix = new QLineEdit(props);
  label(tr("Extension:"), m_pSuffix, 3, 0);
  grid->addWidget(m_pSuffix, 3, 1);
  RegisterControl(m_pSuffix, kIdThumbSuffix, 0x104);

  grid->addWidget(CreateSaveAsBox(props), 4, 0, 1, 5);
  m_pConvertToSrgb = new QCheckBox(tr("Convert Colours to sRGB"), props);
  if (const SettingRule* rule = FindSettingRule("m_bConvertToSrgb"))
    m_pConvertToSrgb->setToolTip(QString::fromUtf8(rule->m_pszHelp));
  grid->addWidget(m_pConvertToSrgb, 5, 0, 1, 5);
  RegisterControl(m_pConvertToSrgb, kIdConvertToSrgb);
  grid->setColumnStretch(3, 1);

  const QString helpSize =
      tr("With both Use Width and Use Height, thumbnails are stretched to both sizes (Fit Inside "
         "keeps their shape instead); with neither, they keep the photo's size.");
  SetHelp(
      {{kIdThumbDir, tr("The folder the thumbnails and all the gallery's pages are written to; it is made "
                        "when missing.")},
       {kIdThumbBrowse, tr("Chooses the folder the thumbnails and pages are written to.")},
       {kIdThumbWidth, tr("The width of the thumbnails in pixels (1 to 10000), when Use Width is ticked.")},
       {kIdUseWidth, tr("Makes every thumbnail as wide as Width says, its height following the photo's "
                        "shape. ") +
                         helpSize},
       {kIdThumbHeight, tr("The height of the thumbnails in pixels (1 to 10000), when Use Height is "
                           "ticked.")},
       {kIdUseHeight, tr("Makes every thumbnail as high as Height says. ") + helpSize},
       {kIdFitInBox, tr("Fits every thumbnail inside Width \u00d7 Height, keeping the photo's shape: the "
                        "side that meets the box first is the box's, and a photo smaller than the box "
                        "is enlarged until it meets it. Use Width and Use Height are then set aside.")},
       {kIdThumbSuffix, tr("Added to a photo's name to name its thumbnail: with _th, beach.jpg gets "
                           "beach_th.jpg.")},
       {kIdConvertToSrgb, tr("Thumbnails are converted to sRGB and carry no colour profile, so that "
                             "every browser shows their colours alike; off, they keep the photo's own "
                             "profile.")}});
  for (QLineEdit* field : {m_pThumbDir, m_pSuffix, m_pWidth, m_pHeight})
    connect(field, &QLineEdit::textChanged, this, [this] { OnChange(); });
  for (QAbstractButton* b :
       std::initializer_list<QAbstractButton*>{m_pUseWidth, m_pUseHeight, m_pFitInBox, m_pConvertToSrgb})
    connect(b, &QAbstractButton::clicked, this, [this] { OnChange(); });
  connect(browse, &QPushButton::clicked, this, &CHTMLThumbPage::OnBrowse);
  return props;
}

QGroupBox* CHTMLThumbPage::CreateSaveAsBox(QWidget* parent) {
  auto* saveAs = new QGroupBox(tr("Save As:"), parent);
  auto* saveAsLayout = new QGridLayout(saveAs);
  m_pBmp = new QRadioButton(tr("BMP"), saveAs);
  m_pJpeg = new QRadioButton(tr("JPEG"), saveAs);
  Group(this, {m_pBmp, m_pJpeg});
  m_pQualityLabel = new QLabel(tr("JPEG Quality:"), saveAs);
  m_pQuality = new QSlider(Qt::Horizontal, saveAs);
  m_pQuality->setRange(0, 100);
  m_pQuality->setTickPosition(QSlider::TicksBelow);
  m_pQuality->setTickInterval(10);
  m_pQuality->setSingleStep(1);
  m_pQuality->setPageStep(10);
  m_pQuality->setMinimumWidth(160);
  m_pQualityLabel->setBuddy(m_pQuality);
  m_pQualityHigh = new QLabel(tr("High"), saveAs);
  for (QWidget* w : {static_cast<QWidget*>(m_pQualityLabel), static_cast<QWidget*>(m_pQuality),
                     static_cast<QWidget*>(m_pQualityHigh)}) {
    KeepRoomWhenHidden(w);
  }
  saveAsLayout->addWidget(m_pBmp, 0, 0);
  saveAsLayout->addWidget(m_pJpeg, 1, 0);
  saveAsLayout->addWidget(m_pQualityLabel, 0, 1, 1, 2);
  saveAsLayout->addWidget(m_pQuality, 1, 1);
  saveAsLayout->addWidget(m_pQualityHigh, 1, 2);
  saveAsLayout->setColumnStretch(1, 1);
  RegisterControl(m_pBmp, kIdFormatBmp, 0x105);
  RegisterControl(m_pJpeg, kIdFormatJpeg, 0x105);
  RegisterControl(m_pQualityLabel, kIdQualityLabel);
  RegisterControl(m_pQuality, kIdQuality, 0x105);
  RegisterControl(m_pQualityHigh, kIdQualityHigh, 0x105);
  const QString helpFormat =
      tr("The file format of the thumbnails. JPEG files are smaller; the slider sets their "
         "quality, higher looking better and making larger files.");
  SetHelp({{kIdFormatBmp, helpFormat},
           {kIdFormatJpeg, helpFormat},
           {kIdQualityLabel, helpFormat},
           {kIdQuality, helpFormat},
           {kIdQualityHigh, helpFormat}});
  for (QRadioButton* b : {m_pBmp, m_pJpeg})
    connect(b, &QAbstractButton::clicked, this, [this] { OnChange(); });
  // A mouse drag or click counts when the button is released (the event filter); a move by the
  // keyboard or the wheel has no release, so it counts at once rather than being lost.
  m_pQuality->installEventFilter(this);
  connect(m_pQuality, &QSlider::actionTriggered, this, [this] {
    if (QApplication::mouseButtons() == Qt::NoButton) OnChange();
  });
  return saveAs;
}

QGroupBox* CHTMLThumbPage::CreateSpacingBox() {
  auto* spacing = new QGroupBox(tr("Spacing:"), Content());
  auto* spacingLayout = new QGridLayout(spacing);
  auto numberRow = [&](const QString& text, QLineEdit*& field, ControlName name, int row) {
    field = NewDigitsField(spacing);
    field->setMaximumWidth(80);
    auto* l = new QLabel(text, spacing);
    l->setBuddy(field);
    spacingLayout->addWidget(l, row, 0);
    spacingLayout->addWidget(field, row, 1);
    RegisterControl(field, name, 0x202);
  };
  numberRow(tr("Vertical:"), m_pVertSpacing, kIdVertSpacing, 0);
  numberRow(tr("Horizontal:"), m_pHorzSpacing, kIdHorzSpacing, 1);
  numberRow(tr("Border:"), m_pBorder, kIdBorder, 2);
  spacingLayout->setRowStretch(3, 1);
  spacingLayout->setColumnStretch(2, 1);
  const QString helpSpacing =
      tr("Space between the thumbnails, and the width of the lines around their table, in "
         "pixels (0 to 10000; a border of 0 draws none).");
  SetHelp({{kIdVertSpacing, helpSpacing}, {kIdHorzSpacing, helpSpacing}, {kIdBorder, helpSpacing}});
  for (QLineEdit* field : {m_pVertSpacing, m_pHorzSpacing, m_pBorder})
    connect(field, &QLineEdit::textChanged, this, [this] { OnChange(); });
  return spacing;
}

QGroupBox* CHTMLThumbPage::CreateAlignmentBox(
    const QString& title, std::initializer_list<std::pair<QRadioButton**, ControlName>> rows,
    std::initializer_list<QString> texts) {
  auto* box = new QGroupBox(title, Content());
  auto* layout = new QVBoxLayout(box);
  auto text = texts.begin();
  std::vector<QRadioButton*> buttons;
  const QString helpAlign = tr("Where a thumbnail sits in its cell of the thumbnail table.");
  for (auto [ppButton, name] : rows) {
    *ppButton = new QRadioButton(*text++, box);
    layout->addWidget(*ppButton);
    RegisterControl(*ppButton, name, 0x203);
    SetHelp({{name, helpAlign}});
    buttons.push_back(*ppButton);
  }
  layout->addStretch(1);
  auto* group = new QButtonGroup(this);
  for (QRadioButton* b : buttons) {
    group->addButton(b);
    connect(b, &QAbstractButton::clicked, this, [this] { OnChange(); });
  }
  return box;
}

// Reports a finished mouse move of the slider once, at the release of the left button, instead of
// at each step of the drag. Sliders track by default in Qt, so value() already holds the dragged
// position at this point. The event then goes on to the base class, so the slider still gets its
// release.
bool CHTMLThumbPage::eventFilter(QObject* watched, QEvent* event) {
  if (watched == m_pQuality && event->type() == QEvent::MouseButtonRelease &&
      static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
    OnChange();
  }
  return CGalleryPage::eventFilter(watched, event);
}

void CHTMLThumbPage::OnBrowse() {
  if (std::optional<QString> chosen = m_chooseFolder(m_pThumbDir->text())) {
    std::string dir = S(*chosen);
    if (!dir.empty()) dir = WithTrailingSeparator(dir);
    m_pThumbDir->setText(Q(dir));
  }
  OnChange();
}

// Fills the widgets from the document. The text fields emit textChanged as they are set, so
// OnChange can be called while widgets further down still show their old values. Alignment codes
// other than 0 and 1 select Center, and a format code other than 0 selects JPEG.
void CHTMLThumbPage::DoLoadFromDocument() {
  const CFolioweaveDoc& doc = Host().Document();
  m_pThumbDir->setText(Q(doc.m_strThumbDir));
  m_pVertSpacing->setText(UnsignedText(doc.m_nVertSpacing));
  m_pHorzSpacing->setText(UnsignedText(doc.m_nHorzSpacing));
  m_pBorder->setText(UnsignedText(doc.m_nBorder));
  (doc.m_nVertAlign == 0 ? m_pTop : doc.m_nVertAlign == 1 ? m_pBottom : m_pMiddle)->setChecked(true);
  (doc.m_nHorzAlign == 0 ? m_pLeft : doc.m_nHorzAlign == 1 ? m_pRight : m_pCenter)->setChecked(true);
  (doc.m_nThumbFormat == 0 ? m_pBmp : m_pJpeg)->setChecked(true);
  m_pSuffix->setText(Q(doc.m_strThumbSuffix));
  m_pHeight->setText(UnsignedText(doc.m_nThumbHeight));
  m_pUseHeight->setChecked(doc.m_bUseHeight != 0);
  m_pWidth->setText(UnsignedText(doc.m_nThumbWidth));
  m_pUseWidth->setChecked(doc.m_bUseWidth != 0);
  m_pFitInBox->setChecked(doc.m_bFitInBox != 0);
  // The slider limits the value to its range: a stored 120 shows as 100, and 100 is what the next
  // save writes back.
  m_pQuality->setValue(doc.m_nJpegQuality);
  m_pConvertToSrgb->setChecked(doc.m_bConvertToSrgb != 0);
}

// Writes all the widgets back, including those that are disabled or hidden, so a width is kept
// while Use Width is off and the JPEG quality while BMP is chosen. The numbers are not checked
// here; that is the task of DoFindProblem.
void CHTMLThumbPage::DoSaveToDocument() {
  CFolioweaveDoc& doc = Host().Document();
  // The folder can be typed by hand without going through OnBrowse, so the separator is dealt with
  // here as well.
  doc.m_strThumbDir = WithTrailingSeparator(S(m_pThumbDir->text()));
  doc.m_nVertSpacing = AtoiText(m_pVertSpacing->text());
  doc.m_nHorzSpacing = AtoiText(m_pHorzSpacing->text());
  doc.m_nBorder = AtoiText(m_pBorder->text());
  // The codes are those DoLoadFromDocument reads: 0 for Top, 1 for Bottom, 2 for Center. Bottom
  // comes before Center in the numbering, so the order must not be rearranged. Center is also the
  // result when no button is checked.
  doc.m_nVertAlign = m_pTop->isChecked() ? 0 : m_pBottom->isChecked() ? 1 : 2;
  doc.m_nHorzAlign = m_pLeft->isChecked() ? 0 : m_pRight->isChecked() ? 1 : 2;
  doc.m_nThumbFormat = m_pBmp->isChecked() ? 0 : 1;
  doc.m_strThumbSuffix = S(m_pSuffix->text());
  doc.m_nThumbHeight = AtoiText(m_pHeight->text());
  doc.m_bUseHeight = m_pUseHeight->isChecked() ? 1 : 0;
  doc.m_nThumbWidth = AtoiText(m_pWidth->text());
  doc.m_bUseWidth = m_pUseWidth->isChecked() ? 1 : 0;
  doc.m_bFitInBox = m_pFitInBox->isChecked() ? 1 : 0;
  doc.m_nJpegQuality = m_pQuality->value();
  doc.m_bConvertToSrgb = m_pConvertToSrgb->isChecked() ? 1 : 0;
}

// The folder is checked before the numbers, so it is the problem reported when both are wrong. A
// folder of spaces alone counts as empty.
CGalleryPage::Problem CHTMLThumbPage::DoFindProblem() const {
  // A thumbnail folder left empty would put the gallery's files wherever the program was started.
  if (m_pThumbDir->text().trimmed().isEmpty()) return {m_pThumbDir, tr("Save Directory must name a folder.")};
  // The quoted names repeat the document members that DoSaveToDocument fills from the same fields.
  // The compiler does not compare them, so renaming a member means changing its string too. The
  // quality is not listed because the slider's own range limits it.
  return CheckNumbers({{m_pWidth, "m_nThumbWidth", tr("Width"), true},
                       {m_pHeight, "m_nThumbHeight", tr("Height"), true},
                       {m_pVertSpacing, "m_nVertSpacing", tr("Vertical spacing"), true},
                       {m_pHorzSpacing, "m_nHorzSpacing", tr("Horizontal spacing"), true},
                       {m_pBorder, "m_nBorder", tr("Border"), true}});
}

// Works from the widgets' present state, not from the document, so it also fits edits that are not
// saved yet.
void CHTMLThumbPage::DoUpdateControls() {
  // The box uses both sizes and sets the Use check boxes aside, which keep their state for when it
  // is unticked.
  const bool bBox = m_pFitInBox->isChecked();
  m_pUseWidth->setEnabled(!bBox);
  m_pUseHeight->setEnabled(!bBox);
  // With Fit Inside ticked, both sizes can be edited even if neither Use box is. With it unticked,
  // each size follows its own box: Use Width on and Use Height off leaves only the width open.
  m_pWidth->setEnabled(bBox || m_pUseWidth->isChecked());
  m_pHeight->setEnabled(bBox || m_pUseHeight->isChecked());
  // JPEG is taken as "not BMP", the same test DoSaveToDocument uses, so the quality controls show
  // exactly when format 1 would be saved.
  bool bJpeg = !m_pBmp->isChecked();
  m_pQualityLabel->setVisible(bJpeg);
  m_pQuality->setVisible(bJpeg);
  m_pQualityHigh->setVisible(bJpeg);
}

}  // namespace fw
