#include "ui/html_options_page.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QColorDialog>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>
#include <algorithm>

#include "document/folioweave_doc.h"
#include "document/setting_rules.h"
#include "ui/color_swatch.h"
#include "ui/image_file_filters.h"
#include "ui/number_text.h"
#include "ui/page_host.h"
#include "ui/string_conversion.h"

namespace fw {

namespace {

// The folder a file dialog starts in: the field's text when it names a folder, else its folder part.
QString StartDirOf(const QString& text) {
  // An empty field names no folder; the empty result leaves the starting place to QFileDialog.
  if (text.isEmpty()) return QString();
  QFileInfo info(text);
  // An existing folder /photos is returned as it is, while /photos/trip.jpg gives /photos. A bare
  // trip.jpg gives a single dot, the current directory.
  return info.isDir() ? text : info.path();
}

// Returns nothing when the user cancels, so that callers can tell a cancel from a chosen file.
// Otherwise the result is one absolute path, which does not depend on the program's current
// directory.
std::optional<QString> RunFileDialog(QWidget* parent, const FileChoice& choice) {
  QFileDialog dialog(parent, choice.m_strTitle, choice.m_strStartDir);
  dialog.setAcceptMode(QFileDialog::AcceptOpen);
  dialog.setFileMode(choice.m_bMustExist ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
  dialog.setNameFilters(choice.m_filters);
  // QFileDialog adds this to a name typed without an extension: with html, index becomes
  // index.html.
  dialog.setDefaultSuffix(choice.m_strDefaultSuffix);
  // Extensions match in any letter case.
  dialog.setFilter(dialog.filter() & ~QDir::CaseSensitive);
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
  return QFileInfo(dialog.selectedFiles().first()).absoluteFilePath();
}

// The setting's own sentence, so the page says what keys and the manual say.
void Explain(QWidget* control, const char* pszSetting) {
  // A name that has no rule leaves the control without a tool tip.
  if (const SettingRule* rule = FindSettingRule(pszSetting))
    control->setToolTip(QString::fromUtf8(rule->m_pszHelp));
}

QPushButton* NewButton(const QString& text, QWidget* parent) {
  auto* button = new QPushButton(text, parent);
  button->setAutoDefault(false);
  return button;
}

}  // namespace

CHTMLOptionsPage::CHTMLOptionsPage(PageHost& host, QWidget* parent)
    : CGalleryPage(host, tr("HTML Options"), parent) {
  // Both choosers are function members, and OnChooseColor and OnBrowse open their dialogs only
  // through them. Putting another function in their place lets the page run without a real dialog.
  m_chooseColor = [this](const QColor& current, const QString& title) -> std::optional<QColor> {
    // The custom colours are always open in this dialog.
    QColor chosen = QColorDialog::getColor(current, window(), title);
    // QColorDialog reports a cancel as an invalid colour; it is turned into an empty result here
    // so that both choosers signal a cancel the same way.
    if (!chosen.isValid()) return std::nullopt;
    return chosen;
  };
  m_chooseFile = [this](const FileChoice& choice) { return RunFileDialog(this, choice); };
}

void CHTMLOptionsPage::CreateControls() {
  auto* page = new QGridLayout(Content());
  page->setContentsMargins(0, 0, 0, 0);
  page->addLayout(CreateTitleRow(), 0, 0, 1, 2);
  page->addWidget(CreatePageTitleBox(), 1, 0);
  page->addWidget(CreateBackgroundBox(), 2, 0);
  page->addLayout(CreatePreviousPageRow(), 3, 0, 1, 2);
  page->addWidget(CreateLookBox(), 4, 0, 1, 2);
  // Page width, page style and image control in the right-hand column.
  auto* right = new QVBoxLayout;
  right->addWidget(CreatePageWidthBox());
  right->addWidget(CreatePageStyleBox());
  right->addWidget(CreateImageControlBox());
  right->addStretch(1);
  page->addLayout(right, 1, 1, 2, 1);
  page->setColumnStretch(0, 1);
  page->setRowStretch(5, 1);
}

// Title bar text.
QLayout* CHTMLOptionsPage::CreateTitleRow() {
  auto* titleRow = new QHBoxLayout;
  auto* titleLabel = new QLabel(tr("Gallery Title Bar:"), Content());
  m_pTitle = new QLineEdit(Content());
  titleLabel->setBuddy(m_pTitle);
  titleRow->addWidget(titleLabel);
  titleRow->addWidget(m_pTitle, 1);
  RegisterControl(m_pTitle, kIdTitle, 0x300);
  SetHelp({{kIdTitle, tr("The text of the browser's title bar on the gallery's pages.")}});
  connect(m_pTitle, &QLineEdit::textChanged, this, [this] { OnChange(); });
  return titleRow;
}

// Heading text or heading image.
QGroupBox* CHTMLOptionsPage::CreatePageTitleBox() {
  auto* pageTitle = new QGroupBox(tr("Page Title:"), Content());
  auto* titleGrid = new QGridLayout(pageTitle);
  m_pHeadingMode = new QRadioButton(tr("Heading"), pageTitle);
  m_pImageMode = new QRadioButton(tr("Image"), pageTitle);
  auto* modeGroup = new QButtonGroup(this);
  modeGroup->addButton(m_pHeadingMode);
  modeGroup->addButton(m_pImageMode);
  auto* modeRow = new QHBoxLayout;
  modeRow->addWidget(m_pHeadingMode);
  modeRow->addWidget(m_pImageMode);
  modeRow->addStretch(1);
  titleGrid->addLayout(modeRow, 0, 0, 1, 3);
  m_pHeadingLabel = new QLabel(tr("Heading:"), pageTitle);
  m_pHeading = new QLineEdit(pageTitle);
  m_pHeadingLabel->setBuddy(m_pHeading);
  titleGrid->addWidget(m_pHeadingLabel, 1, 0);
  titleGrid->addWidget(m_pHeading, 1, 1, 1, 2);
  m_pFrameHeightLabel = new QLabel(tr("Frame Height:"), pageTitle);
  m_pFrameHeight = new QLineEdit(pageTitle);
  m_pFrameHeight->setMaximumWidth(80);
  m_pFrameHeightLabel->setBuddy(m_pFrameHeight);
  m_pHeadingBrowse = NewButton(tr("Browse"), pageTitle);
  // Browse takes the place of the frame height, which has no meaning beside a heading image.
  titleGrid->addWidget(m_pFrameHeightLabel, 2, 0);
  titleGrid->addWidget(m_pFrameHeight, 2, 1, Qt::AlignLeft);
  titleGrid->addWidget(m_pHeadingBrowse, 2, 1, Qt::AlignLeft);
  titleGrid->setColumnStretch(2, 1);
  RegisterControl(m_pHeadingMode, kIdTitleHeading, 0x301);
  RegisterControl(m_pImageMode, kIdTitleImage, 0x301);
  RegisterControl(m_pHeadingLabel, kIdHeadingLabel, 0x301);
  RegisterControl(m_pHeading, kIdHeading, 0x301);
  RegisterControl(m_pHeadingBrowse, kIdHeadingBrowse, 0x301);
  RegisterControl(m_pFrameHeightLabel, kIdFrameHeightLabel, 0x301);
  RegisterControl(m_pFrameHeight, kIdFrameHeight, 0x301);
  const QString helpHeading =
      tr("What heads the pages: a heading text, written as HTML (so <H2>Trip</H2> is a "
         "large heading), or an image. With frames, Frame Height is the height of the "
         "heading's frame in pixels.");
  SetHelp({{kIdTitleHeading, helpHeading},
           {kIdTitleImage, helpHeading},
           {kIdHeadingLabel, helpHeading},
           {kIdHeading, helpHeading},
           {kIdHeadingBrowse, tr("Chooses the image that heads the pages.")},
           {kIdFrameHeightLabel, helpHeading},
           {kIdFrameHeight, helpHeading}});
  for (QLineEdit* field : {m_pHeading, m_pFrameHeight})
    connect(field, &QLineEdit::textChanged, this, [this] { OnChange(); });
  connect(m_pHeadingMode, &QRadioButton::clicked, this, [this] { OnTitleMode(false); });
  connect(m_pImageMode, &QRadioButton::clicked, this, [this] { OnTitleMode(true); });
  connect(m_pHeadingBrowse, &QPushButton::clicked, this, [this] { OnBrowse(kIdHeadingBrowse); });
  return pageTitle;
}

// Colours and background image.
QGroupBox* CHTMLOptionsPage::CreateBackgroundBox() {
  auto* background = new QGroupBox(tr("Background:"), Content());
  auto* colourGrid = new QGridLayout(background);
  m_pTextSwatch = new CColorSwatch(tr("Text"), false, background);
  m_pLinkSwatch = new CColorSwatch(tr("Link"), true, background);
  m_pVisitedSwatch = new CColorSwatch(tr("Visited"), true, background);
  QPushButton* textColor = NewButton(tr("Text Color"), background);
  QPushButton* linkColor = NewButton(tr("Link Color"), background);
  QPushButton* visitedColor = NewButton(tr("Visited Color"), background);
  QPushButton* backgroundColor = NewButton(tr("Background"), background);
  // The three swatches share the width of the widest word.
  int nSwatchWidth = m_pVisitedSwatch->sizeHint().width();
  for (CColorSwatch* swatch : {m_pTextSwatch, m_pLinkSwatch, m_pVisitedSwatch}) {
    nSwatchWidth = std::max(nSwatchWidth, swatch->sizeHint().width());
  }
  for (CColorSwatch* swatch : {m_pTextSwatch, m_pLinkSwatch, m_pVisitedSwatch})
    swatch->setFixedWidth(nSwatchWidth);
  colourGrid->addWidget(m_pTextSwatch, 0, 0);
  colourGrid->addWidget(textColor, 0, 1);
  colourGrid->addWidget(m_pLinkSwatch, 1, 0);
  colourGrid->addWidget(linkColor, 1, 1);
  colourGrid->addWidget(m_pVisitedSwatch, 2, 0);
  colourGrid->addWidget(visitedColor, 2, 1);
  colourGrid->addWidget(backgroundColor, 0, 2, Qt::AlignLeft);
  auto* imageLabel = new QLabel(tr("Image:"), background);
  m_pBackgroundImage = new QLineEdit(background);
  imageLabel->setBuddy(m_pBackgroundImage);
  QPushButton* backgroundBrowse = NewButton(tr("Browse"), background);
  auto* imageRow = new QHBoxLayout;
  imageRow->addWidget(imageLabel);
  imageRow->addWidget(m_pBackgroundImage, 1);
  imageRow->addWidget(backgroundBrowse);
  colourGrid->addLayout(imageRow, 3, 0, 1, 3);
  colourGrid->setColumnStretch(2, 1);
  RegisterControl(m_pTextSwatch, kIdTextSwatch, 0x302);
  RegisterControl(m_pLinkSwatch, kIdLinkSwatch, 0x302);
  RegisterControl(m_pVisitedSwatch, kIdVisitedSwatch, 0x302);
  RegisterControl(textColor, kIdTextColor, 0x302);
  RegisterControl(linkColor, kIdLinkColor, 0x302);
  RegisterControl(visitedColor, kIdVisitedColor, 0x302);
  RegisterControl(backgroundColor, kIdBackgroundColor, 0x302);
  RegisterControl(m_pBackgroundImage, kIdBackgroundImage, 0x302);
  RegisterControl(backgroundBrowse, kIdBackgroundBrowse, 0x302);
  const QString helpColours =
      tr("The colours of the pages' background, text and links, and an image tiled behind "
         "the pages (none when empty).");
  SetHelp({{kIdTextSwatch, helpColours},
           {kIdLinkSwatch, helpColours},
           {kIdVisitedSwatch, helpColours},
           {kIdTextColor, helpColours},
           {kIdLinkColor, helpColours},
           {kIdVisitedColor, helpColours},
           {kIdBackgroundColor, helpColours},
           {kIdBackgroundImage, helpColours},
           {kIdBackgroundBrowse, tr("Chooses the image tiled behind the pages.")}});
  connect(m_pBackgroundImage, &QLineEdit::textChanged, this, [this] { OnChange(); });
  connect(backgroundBrowse, &QPushButton::clicked, this, [this] { OnBrowse(kIdBackgroundBrowse); });
  for (ControlName name : {kIdBackgroundColor, kIdTextColor, kIdLinkColor, kIdVisitedColor}) {
    connect(ControlAs<QPushButton>(name), &QPushButton::clicked, this, [this, name] { OnChooseColor(name); });
  }
  return background;
}

// Where the Back links lead.
QLayout* CHTMLOptionsPage::CreatePreviousPageRow() {
  auto* prevRow = new QHBoxLayout;
  auto* prevLabel = new QLabel(tr("Previous Page:"), Content());
  m_pPrevPage = new QLineEdit(Content());
  prevLabel->setBuddy(m_pPrevPage);
  QPushButton* prevBrowse = NewButton(tr("Browse"), Content());
  prevRow->addWidget(prevLabel);
  prevRow->addWidget(m_pPrevPage, 1);
  prevRow->addWidget(prevBrowse);
  RegisterControl(m_pPrevPage, kIdPrevPage, 0x306);
  RegisterControl(prevBrowse, kIdPrevPageBrowse, 0x306);
  SetHelp({{kIdPrevPage, tr("The page or web address the gallery's Back links lead to; no Back link when "
                            "empty.")},
           {kIdPrevPageBrowse, tr("Chooses the page the gallery's Back links lead to.")}});
  connect(m_pPrevPage, &QLineEdit::textChanged, this, [this] { OnChange(); });
  connect(prevBrowse, &QPushButton::clicked, this, [this] { OnBrowse(kIdPrevPageBrowse); });
  return prevRow;
}

// The look of the pages, and the modern style's web pictures.
QGroupBox* CHTMLOptionsPage::CreateLookBox() {
  auto* look = new QGroupBox(tr("Look:"), Content());
  auto* lookRow = new QHBoxLayout(look);
  m_pLookClassic = new QRadioButton(tr("Classic"), look);
  m_pLookModern = new QRadioButton(tr("Modern"), look);
  auto* lookGroup = new QButtonGroup(this);
  lookGroup->addButton(m_pLookClassic);
  lookGroup->addButton(m_pLookModern);
  auto* webSizeLabel = new QLabel(tr("Web Picture Size:"), look);
  m_pWebSize = NewDigitsField(look);
  m_pWebSize->setMaximumWidth(70);
  webSizeLabel->setBuddy(m_pWebSize);
  auto* webQualityLabel = new QLabel(tr("Quality:"), look);
  m_pWebQuality = NewDigitsField(look);
  m_pWebQuality->setMaximumWidth(50);
  webQualityLabel->setBuddy(m_pWebQuality);
  m_pLinkOriginals = new QCheckBox(tr("Link Originals"), look);
  for (QWidget* w : std::initializer_list<QWidget*>{m_pLookClassic, m_pLookModern, webSizeLabel, m_pWebSize,
                                                    webQualityLabel, m_pWebQuality, m_pLinkOriginals})
    lookRow->addWidget(w);
  lookRow->addStretch(1);
  Explain(m_pLookClassic, "m_nPageStyle");
  Explain(m_pLookModern, "m_nPageStyle");
  Explain(m_pWebSize, "m_nWebSize");
  Explain(m_pWebQuality, "m_nWebQuality");
  Explain(m_pLinkOriginals, "m_bLinkOriginals");
  RegisterControl(m_pLookClassic, kIdLookClassic);
  RegisterControl(m_pLookModern, kIdLookModern);
  RegisterControl(m_pWebSize, kIdWebSize);
  RegisterControl(m_pWebQuality, kIdWebQuality);
  RegisterControl(m_pLinkOriginals, kIdLinkOriginals);
  const QString helpLook =
      tr("Classic writes the pages as this program always has. Modern writes pages that fit "
         "phones and large screens, with web-sized pictures (Web Picture Size is their long "
         "edge in pixels, 0 to link the original photos) and previous and next links.");
  SetHelp({{kIdLookClassic, helpLook},
           {kIdLookModern, helpLook},
           {kIdWebSize, helpLook},
           {kIdWebQuality, tr("The JPEG quality of the modern look's web pictures (1 to 100).")},
           {kIdLinkOriginals, tr("The modern look's picture pages link the original photo file as well.")}});
  for (QLineEdit* field : {m_pWebSize, m_pWebQuality})
    connect(field, &QLineEdit::textChanged, this, [this] { OnChange(); });
  for (QAbstractButton* b :
       std::initializer_list<QAbstractButton*>{m_pLookClassic, m_pLookModern, m_pLinkOriginals})
    connect(b, &QAbstractButton::clicked, this, [this] { OnChange(); });
  return look;
}

QGroupBox* CHTMLOptionsPage::CreatePageWidthBox() {
  auto* width = new QGroupBox(tr("Page Width:"), Content());
  auto* widthGrid = new QGridLayout(width);
  m_p640 = new QRadioButton(tr("640"), width);
  m_p800 = new QRadioButton(tr("800"), width);
  m_p1024 = new QRadioButton(tr("1024"), width);
  m_pCustom = new QRadioButton(tr("Custom"), width);
  auto* widthGroup = new QButtonGroup(this);
  int nRow = 0;
  for (QRadioButton* b : {m_p640, m_p800, m_p1024, m_pCustom}) {
    widthGroup->addButton(b);
    widthGrid->addWidget(b, nRow++, 0, 1, 2);
  }
  auto* customLabel = new QLabel(tr("&Width:"), width);
  m_pCustomWidth = NewDigitsField(width);
  m_pCustomWidth->setMaximumWidth(80);
  customLabel->setBuddy(m_pCustomWidth);
  widthGrid->addWidget(customLabel, nRow, 0);
  widthGrid->addWidget(m_pCustomWidth, nRow, 1);
  RegisterControl(m_p640, kIdWidth640, 0x303);
  RegisterControl(m_p800, kIdWidth800, 0x303);
  RegisterControl(m_p1024, kIdWidth1024, 0x303);
  RegisterControl(m_pCustom, kIdWidthCustom, 0x303);
  RegisterControl(m_pCustomWidth, kIdCustomWidth, 0x303);
  const QString helpPageWidth =
      tr("The width the thumbnail pages are laid out for, in pixels; Custom takes the "
         "width typed beside it (1 to 10000).");
  SetHelp({{kIdWidth640, helpPageWidth},
           {kIdWidth800, helpPageWidth},
           {kIdWidth1024, helpPageWidth},
           {kIdWidthCustom, helpPageWidth},
           {kIdCustomWidth, helpPageWidth}});
  connect(m_pCustomWidth, &QLineEdit::textChanged, this, [this] { OnChange(); });
  for (QRadioButton* b : {m_p640, m_p800, m_p1024, m_pCustom})
    connect(b, &QAbstractButton::clicked, this, [this] { OnChange(); });
  return width;
}

QGroupBox* CHTMLOptionsPage::CreatePageStyleBox() {
  auto* style = new QGroupBox(tr("Page Style:"), Content());
  auto* styleLayout = new QVBoxLayout(style);
  m_pFrames = new QRadioButton(tr("Frames"), style);
  m_pNoFrames = new QRadioButton(tr("No Frames"), style);
  m_pBoth = new QRadioButton(tr("Both"), style);
  auto* styleGroup = new QButtonGroup(this);
  for (QRadioButton* b : {m_pFrames, m_pNoFrames, m_pBoth}) {
    styleGroup->addButton(b);
    styleLayout->addWidget(b);
  }
  RegisterControl(m_pFrames, kIdStyleFrames, 0x304);
  RegisterControl(m_pNoFrames, kIdStyleNoFrames, 0x304);
  RegisterControl(m_pBoth, kIdStyleBoth, 0x304);
  const QString helpStyle =
      tr("Frames writes a framed gallery (a title frame, a frame of thumbnails and one for "
         "the picture); No Frames writes plain pages; Both writes the two.");
  SetHelp({{kIdStyleFrames, helpStyle}, {kIdStyleNoFrames, helpStyle}, {kIdStyleBoth, helpStyle}});
  for (QRadioButton* b : {m_pFrames, m_pNoFrames, m_pBoth})
    connect(b, &QAbstractButton::clicked, this, [this] { OnChange(); });
  return style;
}

QGroupBox* CHTMLOptionsPage::CreateImageControlBox() {
  m_pImageControl = new QGroupBox(tr("Image Control:"), Content());
  auto* controlLayout = new QVBoxLayout(m_pImageControl);
  m_pOpenInWindow = new QCheckBox(tr("Open Image in Window"), m_pImageControl);
  m_pUseHtml = new QRadioButton(tr("Use HTML"), m_pImageControl);
  m_pUseJavascript = new QRadioButton(tr("Use Javascript"), m_pImageControl);
  auto* controlGroup = new QButtonGroup(this);
  controlGroup->addButton(m_pUseHtml);
  controlGroup->addButton(m_pUseJavascript);
  controlLayout->addWidget(m_pOpenInWindow);
  controlLayout->addWidget(m_pUseHtml);
  controlLayout->addWidget(m_pUseJavascript);
  RegisterControl(m_pImageControl, kIdImageControl, 0x304);
  RegisterControl(m_pOpenInWindow, kIdOpenInWindow, 0x305);
  RegisterControl(m_pUseHtml, kIdUseHtml, 0x305);
  RegisterControl(m_pUseJavascript, kIdUseJavascript, 0x305);
  const QString helpControl =
      tr("How a clicked thumbnail opens its picture: in the same window, in a second "
         "browser window (Use HTML), or in a JavaScript pop-up window sized to the "
         "picture.");
  SetHelp({{kIdImageControl, helpControl},
           {kIdOpenInWindow, helpControl},
           {kIdUseHtml, helpControl},
           {kIdUseJavascript, helpControl}});
  for (QAbstractButton* b :
       std::initializer_list<QAbstractButton*>{m_pOpenInWindow, m_pUseHtml, m_pUseJavascript})
    connect(b, &QAbstractButton::clicked, this, [this] { OnChange(); });
  return m_pImageControl;
}

CColorSwatch* CHTMLOptionsPage::Swatch(ControlName name) const { return ControlAs<CColorSwatch>(name); }

void CHTMLOptionsPage::OnTitleMode(bool bImage) {
  // The field shows the stored text of the chosen mode; what was typed in the other is dropped.
  const CFolioweaveDoc& doc = Host().Document();
  m_pHeading->setText(Q(bImage ? doc.m_strHeadingImage : doc.m_strHeading));
  // Needed besides the field's own signal: when both stored texts are equal, for example both
  // empty, setText changes nothing and sends no textChanged, yet the mode itself has changed.
  OnChange();
}

void CHTMLOptionsPage::OnChooseColor(ControlName button) {
  uint32_t* pColor = nullptr;
  QString title;
  if (button == kIdBackgroundColor) {
    pColor = &m_crWorkBackground;
    title = tr("Background");
  } else if (button == kIdTextColor) {
    pColor = &m_crWorkText;
    title = tr("Text Color");
  } else if (button == kIdLinkColor) {
    pColor = &m_crWorkLink;
    title = tr("Link Color");
  } else if (button == kIdVisitedColor) {
    pColor = &m_crWorkVisited;
    title = tr("Visited Color");
  } else {
    return;
  }
  std::optional<QColor> chosen = m_chooseColor(ColorFromRgb(*pColor), title);
  if (!chosen || !chosen->isValid()) return;
  *pColor = RgbFromColor(*chosen);
  OnChange();
}

void CHTMLOptionsPage::OnBrowse(ControlName button) {
  FileChoice choice;
  QLineEdit* field = nullptr;
  if (button == kIdHeadingBrowse) {
    choice = {tr("Heading Image"), ImageFileFilters(), QStringLiteral("jpg"), true, {}};
    field = m_pHeading;
  } else if (button == kIdBackgroundBrowse) {
    choice = {tr("Background Image"), ImageFileFilters(), QStringLiteral("jpg"), true, {}};
    field = m_pBackgroundImage;
  } else if (button == kIdPrevPageBrowse) {
    choice = {
        tr("Previous Browser Page"), {tr("HTML Files (*.html *.htm)")}, QStringLiteral("html"), false, {}};
    field = m_pPrevPage;
  } else {
    return;
  }
  choice.m_strStartDir = StartDirOf(field->text());
  std::optional<QString> chosen = m_chooseFile(choice);
  if (!chosen || chosen->isEmpty()) return;
  field->setText(*chosen);
  OnChange();
}

void CHTMLOptionsPage::DoLoadFromDocument() {
  const CFolioweaveDoc& doc = Host().Document();
  m_pTitle->setText(Q(doc.m_strTitle));
  // Frames off means unframed pages, whatever the other flag holds: a gallery always gets pages.
  bool bFrames = doc.m_bFrames != 0;
  bool bNoFrames = doc.m_bNoFrames != 0;
  // Exactly one of the three conditions holds for any pair of flags: 1 and 1 give Both, 1 and 0
  // Frames, 0 with either value No Frames. This matters because the checked button of an exclusive
  // group ignores setChecked(false); it goes off only when another one is switched on.
  m_pBoth->setChecked(bFrames && bNoFrames);
  m_pFrames->setChecked(bFrames && !bNoFrames);
  m_pNoFrames->setChecked(!bFrames);
  m_pCustomWidth->setText(UnsignedText(doc.m_nCustomWidth));
  int nChoice = doc.m_nPageWidthChoice;
  m_p640->setChecked(nChoice == 0);
  m_p800->setChecked(nChoice == 1);
  m_p1024->setChecked(nChoice == 2);
  // Every choice outside 0 to 2 shows as Custom, so a stored 7 is accepted and becomes 3 at the
  // next Apply.
  m_pCustom->setChecked(nChoice < 0 || nChoice > 2);
  // One number drives three controls: 0 opens in the same window, 1 in a window by HTML, and any
  // other value in a window by Javascript. For 0 the HTML button is chosen as well, so that one of
  // the pair is on as soon as the check box is ticked.
  m_pOpenInWindow->setChecked(doc.m_nImageControl != 0);
  m_pUseHtml->setChecked(doc.m_nImageControl == 0 || doc.m_nImageControl == 1);
  m_pUseJavascript->setChecked(doc.m_nImageControl != 0 && doc.m_nImageControl != 1);
  bool bHeading = doc.m_nTitleMode == 0;
  m_pHeadingMode->setChecked(bHeading);
  m_pImageMode->setChecked(!bHeading);
  // One field serves both modes, so it must be filled to match the mode button set just before.
  m_pHeading->setText(Q(bHeading ? doc.m_strHeading : doc.m_strHeadingImage));
  m_pFrameHeight->setText(UnsignedText(doc.m_nFrameHeight));
  m_pBackgroundImage->setText(Q(doc.m_strBackgroundImage));
  // Copies only; the swatches show the new colours when UpdateControls runs after the load.
  m_crWorkBackground = doc.m_crBackground;
  m_crWorkText = doc.m_crText;
  m_crWorkLink = doc.m_crLink;
  m_crWorkVisited = doc.m_crVisited;
  m_pPrevPage->setText(Q(doc.m_strPrevPage));
  // Only 1 means Modern. Any other stored value shows as Classic and is saved back as 0.
  m_pLookClassic->setChecked(doc.m_nPageStyle != 1);
  m_pLookModern->setChecked(doc.m_nPageStyle == 1);
  m_pWebSize->setText(UnsignedText(doc.m_nWebSize));
  m_pWebQuality->setText(UnsignedText(doc.m_nWebQuality));
  m_pLinkOriginals->setChecked(doc.m_bLinkOriginals != 0);
}

// Stores the numbers without checking them. The view's ApplyChanges first asks all pages for their
// first problem and saves only when there is none, so that order has to be kept.
void CHTMLOptionsPage::DoSaveToDocument() {
  CFolioweaveDoc& doc = Host().Document();
  doc.m_strTitle = S(m_pTitle->text());
  // Writes both flags each time, so a stored pair of 0 and 0, which loads as No Frames, is saved
  // as 0 and 1.
  if (m_pFrames->isChecked()) {
    doc.m_bFrames = 1;
    doc.m_bNoFrames = 0;
  } else if (m_pNoFrames->isChecked()) {
    doc.m_bFrames = 0;
    doc.m_bNoFrames = 1;
  } else {
    doc.m_bFrames = 1;
    doc.m_bNoFrames = 1;
  }
  // Saved whichever width is chosen, so a custom width of 900 is still there after a spell with
  // 800 selected.
  doc.m_nCustomWidth = AtoiText(m_pCustomWidth->text());
  if (m_p640->isChecked()) {
    doc.m_nPageWidthChoice = 0;
  } else if (m_p800->isChecked()) {
    doc.m_nPageWidthChoice = 1;
  } else if (m_p1024->isChecked()) {
    doc.m_nPageWidthChoice = 2;
  } else if (m_pCustom->isChecked()) {
    doc.m_nPageWidthChoice = 3;
  }
  // An unticked box stores 0 whatever the pair below says. Javascript chosen and then unticked is
  // therefore not remembered: the next load shows Use HTML.
  if (!m_pOpenInWindow->isChecked()) {
    doc.m_nImageControl = 0;
  } else {
    doc.m_nImageControl = m_pUseHtml->isChecked() ? 1 : 2;
  }
  // Only the text of the chosen mode is written. The other mode's stored text stays in the
  // document, and OnTitleMode brings it back when the user switches.
  if (m_pHeadingMode->isChecked()) {
    doc.m_nTitleMode = 0;
    doc.m_strHeading = S(m_pHeading->text());
  } else {
    doc.m_nTitleMode = 1;
    doc.m_strHeadingImage = S(m_pHeading->text());
  }
  doc.m_nFrameHeight = AtoiText(m_pFrameHeight->text());
  doc.m_strBackgroundImage = S(m_pBackgroundImage->text());
  doc.m_crBackground = m_crWorkBackground;
  doc.m_crText = m_crWorkText;
  doc.m_crLink = m_crWorkLink;
  doc.m_crVisited = m_crWorkVisited;
  doc.m_strPrevPage = S(m_pPrevPage->text());
  doc.m_nPageStyle = m_pLookModern->isChecked() ? 1 : 0;
  doc.m_nWebSize = AtoiText(m_pWebSize->text());
  doc.m_nWebQuality = AtoiText(m_pWebQuality->text());
  doc.m_bLinkOriginals = m_pLinkOriginals->isChecked() ? 1 : 0;
}

// All four numbers are checked even when their field is disabled, because saving writes all four.
// The list order decides which is reported first: with both the web size and the custom width out
// of range, the web size is shown. Quality is the one without a pixel unit, so its sentence ends
// after the range.
CGalleryPage::Problem CHTMLOptionsPage::DoFindProblem() const {
  return CheckNumbers({{m_pFrameHeight, "m_nFrameHeight", tr("Frame height"), true},
                       {m_pWebSize, "m_nWebSize", tr("Web picture size"), true},
                       {m_pWebQuality, "m_nWebQuality", tr("Web picture quality"), false},
                       {m_pCustomWidth, "m_nCustomWidth", tr("Custom page width"), true}});
}

// Changes only what is enabled, shown and painted, never a field's text or a button's check mark.
// It therefore sends no change signal and cannot call itself again through OnChange, and running
// it twice gives the same result.
void CHTMLOptionsPage::DoUpdateControls() {
  m_pCustomWidth->setEnabled(m_pCustom->isChecked());

  // The modern style writes no framed pages: the frame choices mean nothing for it.
  bool bModern = m_pLookModern->isChecked();
  m_pFrames->setEnabled(!bModern);
  m_pBoth->setEnabled(!bModern);
  m_pNoFrames->setEnabled(!bModern);
  m_pWebSize->setEnabled(bModern);
  // A web size of 0 links the original photos instead of web pictures, so quality and the extra
  // link have nothing to act on. Typing 1600 over the 0 enables both at once, as each text change
  // leads back here.
  m_pWebQuality->setEnabled(bModern && AtoiText(m_pWebSize->text()) != 0);
  m_pLinkOriginals->setEnabled(bModern && AtoiText(m_pWebSize->text()) != 0);

  // Modern disables the frame buttons but leaves Frames checked. Without the second condition that
  // leftover check mark would switch off Image Control for the modern look too.
  bool bFramesOnly = m_pFrames->isChecked() && !bModern;
  m_pImageControl->setEnabled(!bFramesOnly);
  m_pOpenInWindow->setEnabled(!bFramesOnly);
  // Needs the check box as well: the choice between HTML and Javascript concerns only pictures
  // opened in a window of their own.
  m_pUseHtml->setEnabled(!bFramesOnly && m_pOpenInWindow->isChecked());
  m_pUseJavascript->setEnabled(!bFramesOnly && m_pOpenInWindow->isChecked());

  bool bHeading = m_pHeadingMode->isChecked();
  m_pHeadingBrowse->setVisible(!bHeading);
  // The same label and field serve both modes, so the wording has to follow the mode.
  m_pHeadingLabel->setText(bHeading ? tr("Heading:") : tr("Heading Image:"));
  m_pFrameHeightLabel->setVisible(bHeading);
  m_pFrameHeight->setVisible(bHeading);

  // Each swatch is given the working background along with its own colour, so a new background
  // shows in all three before anything is applied.
  m_pTextSwatch->SetColors(m_crWorkBackground, m_crWorkText);
  m_pLinkSwatch->SetColors(m_crWorkBackground, m_crWorkLink);
  m_pVisitedSwatch->SetColors(m_crWorkBackground, m_crWorkVisited);
}

}  // namespace fw
