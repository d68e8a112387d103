// The HTML Options page: page style, heading / image switching, the image-control group, the colour
// buttons with their swatches, the three file dialogs, page width, every value through Apply and a
// saved project, and the help topics.
#include "ui/html_options_page.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include "document/folioweave_doc.h"
#include "document/load_questions.h"
#include "ui/color_swatch.h"
#include "ui/gallery_sheet.h"
#include "ui_test_support.h"

using namespace fw;
using namespace fw::test;

class HtmlOptionsPageTest : public QObject {
  Q_OBJECT

 private slots:
  void pageStyleLoadAndSave_data();
  void pageStyleLoadAndSave();
  void headingImageSwitch();
  void imageControlDisabledWithFramesYetSaved();
  void imageControlLoadAndSave_data();
  void imageControlLoadAndSave();
  void defaultSwatches();
  void newColourShownAtOnce_data();
  void newColourShownAtOnce();
  void colourDialogCancelledChangesNothing();
  void cancelRestoresColours();
  void fileDialogs_data();
  void fileDialogs();
  void pageWidthAndCustomWidth_data();
  void pageWidthAndCustomWidth();
  void emptiedNumbersReadAsZero();
  void everyValueThroughApplyAndProject();
  void modernLookThroughApplyAndProject();
  void helpTopics_data();
  void helpTopics();

 private:
  CHTMLOptionsPage* Show(ViewFixture& f) {
    f.m_pView->Sheet()->setCurrentIndex(2);
    // Controls made while the page is being shown appear with the next turn of the event loop.
    QCoreApplication::processEvents();
    CHTMLOptionsPage* page = f.m_pView->HtmlPage();
    if (!page->IsInitialized()) qFatal("the HTML Options page was not initialised by showing it");
    return page;
  }
  template <class T>
  T* Ctl(ViewFixture& f, ControlName id) {
    return f.m_pView->HtmlPage()->ControlAs<T>(id);
  }
};

void HtmlOptionsPageTest::pageStyleLoadAndSave_data() {
  QTest::addColumn<int>("bFrames");
  QTest::addColumn<int>("bNoFrames");
  QTest::addColumn<ControlName>("checked");
  QTest::addColumn<int>("bSavedFrames");
  QTest::addColumn<int>("bSavedNoFrames");
  QTest::newRow("frames off, no-frames off: No Frames") << 0 << 0 << kIdStyleNoFrames << 0 << 1;
  QTest::newRow("no frames") << 0 << 1 << kIdStyleNoFrames << 0 << 1;
  QTest::newRow("frames") << 1 << 0 << kIdStyleFrames << 1 << 0;
  QTest::newRow("both") << 1 << 1 << kIdStyleBoth << 1 << 1;
}

void HtmlOptionsPageTest::pageStyleLoadAndSave() {
  QFETCH(int, bFrames);
  QFETCH(int, bNoFrames);
  QFETCH(ControlName, checked);
  QFETCH(int, bSavedFrames);
  QFETCH(int, bSavedNoFrames);
  ViewFixture f;
  f.m_doc.m_bFrames = bFrames;
  f.m_doc.m_bNoFrames = bNoFrames;
  f.m_pView->OnInitialUpdate();
  Show(f);
  for (ControlName id : {kIdStyleFrames, kIdStyleNoFrames, kIdStyleBoth}) {
    QCOMPARE(Ctl<QRadioButton>(f, id)->isChecked(), id == checked);
  }
  f.m_pView->ApplyChanges();
  QCOMPARE(f.m_doc.m_bFrames, bSavedFrames);
  QCOMPARE(f.m_doc.m_bNoFrames, bSavedNoFrames);
}

// One field serves two stored values: the heading text in mode 0 and the heading image in mode 1.
// Switching the radio button reloads the field from the stored value of the new mode and swaps the
// label. Browse shows for the image only, the frame height for the text only.
void HtmlOptionsPageTest::headingImageSwitch() {
  ViewFixture f;
  f.m_doc.m_nTitleMode = 0;
  f.m_doc.m_strHeading = "<H1>Trip</H1>";
  f.m_doc.m_strHeadingImage = "/pics/banner.jpg";
  f.m_pView->OnInitialUpdate();
  Show(f);
  auto* field = Ctl<QLineEdit>(f, kIdHeading);
  auto* label = Ctl<QLabel>(f, kIdHeadingLabel);
  QCOMPARE(field->text(), QString("<H1>Trip</H1>"));
  QCOMPARE(label->text(), QString("Heading:"));
  QVERIFY(!Ctl<QWidget>(f, kIdHeadingBrowse)->isVisible());
  QVERIFY(Ctl<QWidget>(f, kIdFrameHeight)->isVisible());
  QVERIFY(Ctl<QWidget>(f, kIdFrameHeightLabel)->isVisible());
  QCOMPARE(Ctl<QLabel>(f, kIdFrameHeightLabel)->text(), QString("Frame Height:"));

  // Text that differs from the stored heading, so that the way back shows whether the field is
  // read from the store or just kept.
  field->setText("typed, not applied");
  Ctl<QRadioButton>(f, kIdTitleImage)->click();
  QCOMPARE(field->text(), QString("/pics/banner.jpg"));
  QCOMPARE(label->text(), QString("Heading Image:"));
  QVERIFY(Ctl<QWidget>(f, kIdHeadingBrowse)->isVisible());
  QVERIFY(!Ctl<QWidget>(f, kIdFrameHeight)->isVisible());
  QVERIFY(!Ctl<QWidget>(f, kIdFrameHeightLabel)->isVisible());
  QVERIFY(f.m_pView->IsSheetModified());

  // Back to the heading: the stored heading again, what was typed is gone.
  Ctl<QRadioButton>(f, kIdTitleHeading)->click();
  QCOMPARE(field->text(), QString("<H1>Trip</H1>"));
  QCOMPARE(label->text(), QString("Heading:"));

  // Image mode stores the field as the heading image and leaves the heading text alone.
  Ctl<QRadioButton>(f, kIdTitleImage)->click();
  field->setText("/pics/other.jpg");
  f.Click(2, kIdApply);
  QCOMPARE(f.m_doc.m_nTitleMode, 1);
  QCOMPARE(f.m_doc.m_strHeadingImage, std::string("/pics/other.jpg"));
  QCOMPARE(f.m_doc.m_strHeading, std::string("<H1>Trip</H1>"));
}

void HtmlOptionsPageTest::imageControlDisabledWithFramesYetSaved() {
  ViewFixture f;
  f.m_doc.m_nImageControl = 2;
  f.m_pView->OnInitialUpdate();
  Show(f);
  QList<ControlName> group{kIdImageControl, kIdOpenInWindow, kIdUseHtml, kIdUseJavascript};
  for (ControlName id : group) QVERIFY(Ctl<QWidget>(f, id)->isEnabled());
  Ctl<QRadioButton>(f, kIdStyleFrames)->click();
  for (ControlName id : group)
    QVERIFY2(!Ctl<QWidget>(f, id)->isEnabled(), qPrintable(QLatin1String(id.data(), qsizetype(id.size()))));
  f.Click(2, kIdApply);
  QCOMPARE(f.m_doc.m_nImageControl, 2);
  QCOMPARE(f.m_doc.m_bFrames, 1);
  QCOMPARE(f.m_doc.m_bNoFrames, 0);
  // Without frames only: the group and the check box are enabled; the radios follow the check box.
  Ctl<QRadioButton>(f, kIdStyleBoth)->click();
  QVERIFY(Ctl<QWidget>(f, kIdImageControl)->isEnabled());
  Ctl<QCheckBox>(f, kIdOpenInWindow)->click();
  QVERIFY(Ctl<QWidget>(f, kIdOpenInWindow)->isEnabled());
  QVERIFY(!Ctl<QWidget>(f, kIdUseHtml)->isEnabled());
  QVERIFY(!Ctl<QWidget>(f, kIdUseJavascript)->isEnabled());
}

// One stored number is spread over a check box and two radio buttons. The box is off for 0 only.
// The HTML button is on for 0 and 1, JavaScript for the rest. An unknown number such as 7 loads
// like 2 and is saved as 2.
void HtmlOptionsPageTest::imageControlLoadAndSave_data() {
  QTest::addColumn<int>("nStored");
  QTest::addColumn<bool>("bInWindow");
  QTest::addColumn<bool>("bHtml");
  QTest::addColumn<int>("nSaved");
  QTest::newRow("0: same window") << 0 << false << true << 0;
  QTest::newRow("1: named window") << 1 << true << true << 1;
  QTest::newRow("2: JavaScript") << 2 << true << false << 2;
  QTest::newRow("any other: JavaScript") << 7 << true << false << 2;
}

void HtmlOptionsPageTest::imageControlLoadAndSave() {
  QFETCH(int, nStored);
  QFETCH(bool, bInWindow);
  QFETCH(bool, bHtml);
  QFETCH(int, nSaved);
  ViewFixture f;
  f.m_doc.m_nImageControl = nStored;
  f.m_pView->OnInitialUpdate();
  Show(f);
  QCOMPARE(Ctl<QCheckBox>(f, kIdOpenInWindow)->isChecked(), bInWindow);
  QCOMPARE(Ctl<QRadioButton>(f, kIdUseHtml)->isChecked(), bHtml);
  QCOMPARE(Ctl<QRadioButton>(f, kIdUseJavascript)->isChecked(), !bHtml);
  // With the box off the HTML button is still checked, but disabled.
  QCOMPARE(Ctl<QWidget>(f, kIdUseHtml)->isEnabled(), bInWindow);
  f.m_pView->ApplyChanges();
  QCOMPARE(f.m_doc.m_nImageControl, nSaved);
}

void HtmlOptionsPageTest::defaultSwatches() {
  ViewFixture f;
  CHTMLOptionsPage* page = Show(f);
  struct Row {
    ControlName id;
    QString word;
    QColor text;
    bool bUnderlined;
  };
  const Row rows[] = {{kIdTextSwatch, "Text", Qt::black, false},
                      {kIdLinkSwatch, "Link", QColor(0, 0, 255), true},
                      {kIdVisitedSwatch, "Visited", QColor(0x80, 0, 0x80), true}};
  for (const Row& row : rows) {
    CColorSwatch* swatch = page->Swatch(row.id);
    QCOMPARE(swatch->toPlainText(), row.word);
    QCOMPARE(swatch->BackgroundColor(), QColor(Qt::white));
    QCOMPARE(swatch->TextColor(), row.text);
    QVERIFY(swatch->IsBold());
    QCOMPARE(swatch->IsUnderlined(), row.bUnderlined);
    QVERIFY(swatch->isReadOnly());
  }
}

void HtmlOptionsPageTest::newColourShownAtOnce_data() {
  QTest::addColumn<ControlName>("button");
  QTest::addColumn<QString>("title");
  QTest::newRow("link") << kIdLinkColor << "Link Color";
  QTest::newRow("text") << kIdTextColor << "Text Color";
  QTest::newRow("visited") << kIdVisitedColor << "Visited Color";
  QTest::newRow("background") << kIdBackgroundColor << "Background";
}

void HtmlOptionsPageTest::newColourShownAtOnce() {
  QFETCH(ControlName, button);
  QFETCH(QString, title);
  ViewFixture f;
  CHTMLOptionsPage* page = Show(f);
  QColor offered;
  QString shownTitle;
  page->m_chooseColor = [&](const QColor& current, const QString& t) -> std::optional<QColor> {
    offered = current;
    shownTitle = t;
    return QColor(0x12, 0x34, 0x56);
  };
  QCOMPARE(Ctl<QPushButton>(f, button)->text(), title);
  f.Click(2, button);
  QCOMPARE(shownTitle, title);
  QVERIFY(f.ButtonEnabled(2, kIdApply));
  QColor chosen(0x12, 0x34, 0x56);
  if (button == kIdLinkColor) {
    QCOMPARE(offered, QColor(0, 0, 255));
    QCOMPARE(page->Swatch(kIdLinkSwatch)->TextColor(), chosen);
    QVERIFY(page->Swatch(kIdLinkSwatch)->IsBold());
    QVERIFY(page->Swatch(kIdLinkSwatch)->IsUnderlined());
    QCOMPARE(page->Swatch(kIdVisitedSwatch)->TextColor(), QColor(0x80, 0, 0x80));
  } else if (button == kIdTextColor) {
    QCOMPARE(offered, QColor(Qt::black));
    QCOMPARE(page->Swatch(kIdTextSwatch)->TextColor(), chosen);
  } else if (button == kIdVisitedColor) {
    QCOMPARE(offered, QColor(0x80, 0, 0x80));
    QCOMPARE(page->Swatch(kIdVisitedSwatch)->TextColor(), chosen);
  } else {
    QCOMPARE(offered, QColor(Qt::white));
    for (ControlName id : {kIdTextSwatch, kIdLinkSwatch, kIdVisitedSwatch}) {
      QCOMPARE(page->Swatch(id)->BackgroundColor(), chosen);
    }
  }
  f.Click(2, kIdApply);
  uint32_t stored = button == kIdLinkColor      ? f.m_doc.m_crLink
                    : button == kIdTextColor    ? f.m_doc.m_crText
                    : button == kIdVisitedColor ? f.m_doc.m_crVisited
                                                : f.m_doc.m_crBackground;
  // Stored in HTML order, red first.
  QCOMPARE(stored, 0x123456u);
}

// An empty optional is how the chooser reports Cancel. It must leave the sheet unmodified and the
// working colour at the default blue, 0x0000FF, and must not be taken for a colour.
void HtmlOptionsPageTest::colourDialogCancelledChangesNothing() {
  ViewFixture f;
  CHTMLOptionsPage* page = Show(f);
  page->m_chooseColor = [](const QColor&, const QString&) { return std::optional<QColor>(); };
  f.Click(2, kIdLinkColor);
  QVERIFY(!f.m_pView->IsSheetModified());
  QCOMPARE(page->m_crWorkLink, 0x0000FFu);
}

// Chosen colours go into the page's working copies, such as m_crWorkLink, and the document keeps
// its own until Apply. Cancel therefore has something to go back to: it reloads the working copies
// and the swatches from the document and clears the modified state.
void HtmlOptionsPageTest::cancelRestoresColours() {
  ViewFixture f;
  // Colours other than the defaults, so that going back to the document's values cannot be
  // mistaken for a reset to the defaults.
  f.m_doc.m_crLink = 0x00AA00;
  f.m_doc.m_crBackground = 0x101010;
  f.m_pView->OnInitialUpdate();
  CHTMLOptionsPage* page = Show(f);
  page->m_chooseColor = [](const QColor&, const QString&) { return std::optional<QColor>(QColor(Qt::red)); };
  f.Click(2, kIdLinkColor);
  f.Click(2, kIdBackgroundColor);
  QCOMPARE(page->Swatch(kIdLinkSwatch)->TextColor(), QColor(Qt::red));
  f.Click(2, kIdCancel);
  QCOMPARE(page->Swatch(kIdLinkSwatch)->TextColor(), QColor(0, 0xAA, 0));
  QCOMPARE(page->Swatch(kIdTextSwatch)->BackgroundColor(), QColor(0x10, 0x10, 0x10));
  QCOMPARE(page->m_crWorkLink, 0x00AA00u);
  QVERIFY(!f.m_pView->IsSheetModified());
  QCOMPARE(f.m_doc.m_crLink, 0x00AA00u);
}

void HtmlOptionsPageTest::fileDialogs_data() {
  QTest::addColumn<ControlName>("button");
  QTest::addColumn<ControlName>("field");
  QTest::addColumn<QString>("title");
  QTest::addColumn<QStringList>("filters");
  QTest::addColumn<QString>("suffix");
  QTest::addColumn<bool>("bMustExist");
  QStringList images{
      "All Image Files (*.bmp *.jpg *.jpeg *.png *.webp *.tif *.tiff *.heic *.heif *.hif *.avif)",
      "BMP Files (*.bmp)",
      "JPEG Files (*.jpg *.jpeg)",
      "PNG Files (*.png)",
      "WebP Files (*.webp)",
      "TIFF Files (*.tif *.tiff)",
      "HEIF Files (*.heic *.heif *.hif *.avif)"};
  QTest::newRow("heading image") << kIdHeadingBrowse << kIdHeading << "Heading Image" << images << "jpg"
                                 << true;
  QTest::newRow("background image") << kIdBackgroundBrowse << kIdBackgroundImage << "Background Image"
                                    << images << "jpg" << true;
  QTest::newRow("previous page") << kIdPrevPageBrowse << kIdPrevPage << "Previous Browser Page"
                                 << QStringList{"HTML Files (*.html *.htm)"} << "html" << false;
}

void HtmlOptionsPageTest::fileDialogs() {
  QFETCH(ControlName, button);
  QFETCH(ControlName, field);
  QFETCH(QString, title);
  QFETCH(QStringList, filters);
  QFETCH(QString, suffix);
  QFETCH(bool, bMustExist);
  ViewFixture f;
  f.m_doc.m_nTitleMode = 1;  // the heading's Browse is shown in image mode only
  f.m_pView->OnInitialUpdate();
  CHTMLOptionsPage* page = Show(f);
  QString start = QString::fromStdString(f.dir());
  Ctl<QLineEdit>(f, field)->setText(start + "old.file");
  f.m_pView->ClearModified();
  FileChoice asked;
  std::optional<QString> answer;
  page->m_chooseFile = [&](const FileChoice& choice) {
    asked = choice;
    return answer;
  };
  f.Click(2, button);
  QCOMPARE(asked.m_strTitle, title);
  QCOMPARE(asked.m_filters, filters);
  QCOMPARE(asked.m_strDefaultSuffix, suffix);
  QCOMPARE(asked.m_bMustExist, bMustExist);
  QCOMPARE(QDir(asked.m_strStartDir).absolutePath(), QDir(start).absolutePath());
  // Cancel changes nothing.
  QCOMPARE(Ctl<QLineEdit>(f, field)->text(), start + "old.file");
  QVERIFY(!f.m_pView->IsSheetModified());
  answer = start + "chosen.x";
  f.Click(2, button);
  QCOMPARE(Ctl<QLineEdit>(f, field)->text(), start + "chosen.x");
  QVERIFY(f.m_pView->IsSheetModified());
}

void HtmlOptionsPageTest::pageWidthAndCustomWidth_data() {
  QTest::addColumn<int>("nStored");
  QTest::addColumn<ControlName>("checked");
  QTest::addColumn<int>("nSaved");
  QTest::newRow("640") << 0 << kIdWidth640 << 0;
  QTest::newRow("800") << 1 << kIdWidth800 << 1;
  QTest::newRow("1024") << 2 << kIdWidth1024 << 2;
  QTest::newRow("custom") << 3 << kIdWidthCustom << 3;
  QTest::newRow("any other value: custom") << 12 << kIdWidthCustom << 3;
}

void HtmlOptionsPageTest::pageWidthAndCustomWidth() {
  QFETCH(int, nStored);
  QFETCH(ControlName, checked);
  QFETCH(int, nSaved);
  ViewFixture f;
  f.m_doc.m_nPageWidthChoice = nStored;
  f.m_pView->OnInitialUpdate();
  Show(f);
  for (ControlName id : {kIdWidth640, kIdWidth800, kIdWidth1024, kIdWidthCustom}) {
    QCOMPARE(Ctl<QRadioButton>(f, id)->isChecked(), id == checked);
  }
  QCOMPARE(Ctl<QWidget>(f, kIdCustomWidth)->isEnabled(), checked == kIdWidthCustom);
  f.m_pView->ApplyChanges();
  QCOMPARE(f.m_doc.m_nPageWidthChoice, nSaved);
  // Choosing Custom enables the width at once; another width disables it again.
  Ctl<QRadioButton>(f, kIdWidthCustom)->click();
  QVERIFY(Ctl<QWidget>(f, kIdCustomWidth)->isEnabled());
  Ctl<QRadioButton>(f, kIdWidth640)->click();
  QVERIFY(!Ctl<QWidget>(f, kIdCustomWidth)->isEnabled());
}

// Follows two number fields that treat bad input differently. The custom width refuses letters as
// they are typed and has a permitted range that is checked on Apply. The frame height takes any
// text and is converted when it is applied.
void HtmlOptionsPageTest::emptiedNumbersReadAsZero() {
  ViewFixture f;
  Show(f);
  Ctl<QRadioButton>(f, kIdWidthCustom)->click();
  auto* custom = Ctl<QLineEdit>(f, kIdCustomWidth);
  custom->clear();
  // Sent as key events because setText is not checked by a field's validator. The "9" gets in and
  // the "a" does not.
  QTest::keyClicks(custom, "9a");
  QCOMPARE(custom->text(), QString("9"));
  custom->clear();
  // The frame height is free text, read back as atoi reads it.
  Ctl<QLineEdit>(f, kIdFrameHeight)->setText("12px");
  // An emptied custom width reads as 0, which no page width may be: nothing is applied.
  const int nWidthBefore = f.m_doc.m_nCustomWidth;
  QString said;
  // The answer has to be arranged before the click: the message box is modal, so the click does
  // not return until it is closed. Its text ends up in said.
  AnswerNextModal("OK", nullptr, &said);
  f.Click(2, kIdApply);
  QCOMPARE(said, QString("Custom page width must be 1 to 10000 pixels."));
  QCOMPARE(f.m_doc.m_nCustomWidth, nWidthBefore);
  // Apply takes the page as a whole or not at all: the frame height was acceptable, yet it is held
  // back because the width was refused.
  QVERIFY(f.m_doc.m_nFrameHeight != 12);
  custom->setText("900");
  f.Click(2, kIdApply);
  QCOMPARE(f.m_doc.m_nCustomWidth, 900);
  // With a permitted width both values go in, and "12px" is read up to the first character that is
  // not a digit, giving 12.
  QCOMPARE(f.m_doc.m_nFrameHeight, 12);
  // No digit at the start reads as 0, and for the frame height 0 is accepted without a question.
  Ctl<QLineEdit>(f, kIdFrameHeight)->setText("tall");
  f.Click(2, kIdApply);
  QCOMPARE(f.m_doc.m_nFrameHeight, 0);
}

void HtmlOptionsPageTest::everyValueThroughApplyAndProject() {
  ViewFixture f;
  CHTMLOptionsPage* page = Show(f);
  std::vector<QColor> colours{QColor(1, 2, 3), QColor(4, 5, 6), QColor(7, 8, 9), QColor(10, 11, 12)};
  size_t next = 0;
  page->m_chooseColor = [&](const QColor&, const QString&) { return std::optional<QColor>(colours[next++]); };
  Ctl<QLineEdit>(f, kIdTitle)->setText("My Trip");
  Ctl<QLineEdit>(f, kIdHeading)->setText("<H1>Summer</H1>");
  Ctl<QLineEdit>(f, kIdFrameHeight)->setText("90");
  f.Click(2, kIdBackgroundColor);
  f.Click(2, kIdTextColor);
  f.Click(2, kIdLinkColor);
  f.Click(2, kIdVisitedColor);
  Ctl<QLineEdit>(f, kIdBackgroundImage)->setText("paper.jpg");
  Ctl<QLineEdit>(f, kIdPrevPage)->setText("https://example.org/index.html");
  Ctl<QRadioButton>(f, kIdWidthCustom)->click();
  Ctl<QLineEdit>(f, kIdCustomWidth)->setText("1200");
  Ctl<QRadioButton>(f, kIdStyleBoth)->click();
  Ctl<QCheckBox>(f, kIdOpenInWindow)->click();
  Ctl<QRadioButton>(f, kIdUseJavascript)->click();
  f.Click(2, kIdApply);

  auto check = [&](const GallerySettings& s) {
    QCOMPARE(s.m_strTitle, std::string("My Trip"));
    QCOMPARE(s.m_nTitleMode, 0);
    QCOMPARE(s.m_strHeading, std::string("<H1>Summer</H1>"));
    QCOMPARE(s.m_nFrameHeight, 90);
    QCOMPARE(s.m_crBackground, 0x010203u);
    QCOMPARE(s.m_crText, 0x040506u);
    QCOMPARE(s.m_crLink, 0x070809u);
    QCOMPARE(s.m_crVisited, 0x0A0B0Cu);
    QCOMPARE(s.m_strBackgroundImage, std::string("paper.jpg"));
    QCOMPARE(s.m_strPrevPage, std::string("https://example.org/index.html"));
    QCOMPARE(s.m_nPageWidthChoice, 3);
    QCOMPARE(s.m_nCustomWidth, 1200);
    QCOMPARE(s.m_bFrames, 1);
    QCOMPARE(s.m_bNoFrames, 1);
    QCOMPARE(s.m_nImageControl, 2);
  };
  check(f.m_doc);

  std::string path = f.dir() + "html.fwd";
  std::string err;
  QVERIFY2(f.m_doc.OnSaveDocument(path, &err), err.c_str());
  CFolioweaveDoc reloaded;
  SilentLoadQuestions questions;
  QVERIFY2(reloaded.OnOpenDocument(path, questions, &err), err.c_str());
  check(reloaded);

  CFolioweaveView view(reloaded);
  view.OnInitialUpdate();
  view.show();
  view.Sheet()->setCurrentIndex(2);
  QCoreApplication::processEvents();
  CHTMLOptionsPage* shown = view.HtmlPage();
  QCOMPARE(shown->ControlAs<QLineEdit>(kIdTitle)->text(), QString("My Trip"));
  QCOMPARE(shown->ControlAs<QLineEdit>(kIdCustomWidth)->text(), QString("1200"));
  QVERIFY(shown->ControlAs<QRadioButton>(kIdStyleBoth)->isChecked());
  QVERIFY(shown->ControlAs<QRadioButton>(kIdUseJavascript)->isChecked());
  QCOMPARE(shown->Swatch(kIdLinkSwatch)->TextColor(), QColor(7, 8, 9));
  QCOMPARE(shown->Swatch(kIdLinkSwatch)->BackgroundColor(), QColor(1, 2, 3));
  QVERIFY(!view.IsSheetModified());
}

void HtmlOptionsPageTest::modernLookThroughApplyAndProject() {
  ViewFixture f;
  f.m_doc.m_bFrames = 1;
  f.m_doc.m_bNoFrames = 0;
  f.m_pView->OnInitialUpdate();
  Show(f);
  // Classic by default: the web picture settings are off, the frame choices on.
  QVERIFY(Ctl<QRadioButton>(f, kIdLookClassic)->isChecked());
  QVERIFY(!Ctl<QWidget>(f, kIdWebSize)->isEnabled());
  QVERIFY(!Ctl<QWidget>(f, kIdLinkOriginals)->isEnabled());
  QVERIFY(Ctl<QWidget>(f, kIdStyleFrames)->isEnabled());
  QVERIFY(!Ctl<QWidget>(f, kIdImageControl)->isEnabled());  // frames only
  QCOMPARE(Ctl<QLineEdit>(f, kIdWebSize)->text(), QString("2048"));
  QVERIFY(Ctl<QWidget>(f, kIdWebSize)->toolTip().contains("0 links the original"));

  Ctl<QRadioButton>(f, kIdLookModern)->click();
  // No frames in the modern style; how a picture opens matters again.
  for (ControlName id : {kIdStyleFrames, kIdStyleNoFrames, kIdStyleBoth})
    QVERIFY(!Ctl<QWidget>(f, id)->isEnabled());
  QVERIFY(Ctl<QWidget>(f, kIdImageControl)->isEnabled());
  QVERIFY(Ctl<QWidget>(f, kIdWebSize)->isEnabled());
  Ctl<QLineEdit>(f, kIdWebSize)->setText("0");
  QVERIFY(!Ctl<QWidget>(f, kIdWebQuality)->isEnabled());  // the originals are linked
  Ctl<QLineEdit>(f, kIdWebSize)->setText("1600");
  Ctl<QLineEdit>(f, kIdWebQuality)->setText("70");
  Ctl<QCheckBox>(f, kIdLinkOriginals)->click();
  QVERIFY(f.m_pView->IsSheetModified());
  f.Click(2, kIdApply);
  QCOMPARE(f.m_doc.m_nPageStyle, 1);
  QCOMPARE(f.m_doc.m_nWebSize, 1600);
  QCOMPARE(f.m_doc.m_nWebQuality, 70);
  QCOMPARE(f.m_doc.m_bLinkOriginals, 1);
  QCOMPARE(f.m_doc.m_bFrames, 1);  // kept for the classic style

  std::string path = f.dir() + "modern.fwd";
  std::string err;
  QVERIFY2(f.m_doc.OnSaveDocument(path, &err), err.c_str());
  CFolioweaveDoc reloaded;
  SilentLoadQuestions questions;
  QVERIFY2(reloaded.OnOpenDocument(path, questions, &err), err.c_str());
  QCOMPARE(reloaded.m_nFileMinor, 5);
  CFolioweaveView view(reloaded);
  view.OnInitialUpdate();
  view.show();
  view.Sheet()->setCurrentIndex(2);
  QCoreApplication::processEvents();
  CHTMLOptionsPage* shown = view.HtmlPage();
  QVERIFY(shown->ControlAs<QRadioButton>(kIdLookModern)->isChecked());
  QCOMPARE(shown->ControlAs<QLineEdit>(kIdWebQuality)->text(), QString("70"));
  QVERIFY(shown->ControlAs<QCheckBox>(kIdLinkOriginals)->isChecked());

  // Back to classic: the file is 1.4 again once the others are at their defaults.
  shown->ControlAs<QCheckBox>(kIdLinkOriginals)->click();
  shown->ControlAs<QLineEdit>(kIdWebSize)->setText("2048");
  shown->ControlAs<QLineEdit>(kIdWebQuality)->setText("85");
  shown->ControlAs<QRadioButton>(kIdLookClassic)->click();
  view.ApplyChanges();
  QCOMPARE(reloaded.m_nPageStyle, 0);
  QVERIFY2(reloaded.OnSaveDocument(path, &err), err.c_str());
  CFolioweaveDoc classic;
  QVERIFY2(classic.OnOpenDocument(path, questions, &err), err.c_str());
  QCOMPARE(classic.m_nFileMinor, 4);
}

void HtmlOptionsPageTest::helpTopics_data() {
  QTest::addColumn<ControlName>("id");
  QTest::addColumn<int>("nTopic");
  const std::pair<ControlName, int> table[] = {
      {kIdTitle, 0x300},           {kIdTitleHeading, 0x301},    {kIdTitleImage, 0x301},
      {kIdHeading, 0x301},         {kIdHeadingBrowse, 0x301},   {kIdFrameHeightLabel, 0x301},
      {kIdHeadingLabel, 0x301},    {kIdImageControl, 0x304},    {kIdFrameHeight, 0x301},
      {kIdTextSwatch, 0x302},      {kIdLinkSwatch, 0x302},      {kIdVisitedSwatch, 0x302},
      {kIdTextColor, 0x302},       {kIdLinkColor, 0x302},       {kIdVisitedColor, 0x302},
      {kIdBackgroundColor, 0x302}, {kIdBackgroundImage, 0x302}, {kIdBackgroundBrowse, 0x302},
      {kIdWidth640, 0x303},        {kIdWidth800, 0x303},        {kIdWidth1024, 0x303},
      {kIdWidthCustom, 0x303},     {kIdCustomWidth, 0x303},     {kIdStyleFrames, 0x304},
      {kIdStyleNoFrames, 0x304},   {kIdStyleBoth, 0x304},       {kIdOpenInWindow, 0x305},
      {kIdUseHtml, 0x305},         {kIdUseJavascript, 0x305},   {kIdApply, 0x400},
      {kIdCancel, 0x401},          {kIdGenerate, 0x402},        {kIdView, 0x403},
      {kIdPrevPage, 0x306},        {kIdPrevPageBrowse, 0x306}};
  for (auto [id, nTopic] : table) QTest::addRow("%s", std::string(id).c_str()) << id << nTopic;
}

void HtmlOptionsPageTest::helpTopics() {
  QFETCH(ControlName, id);
  QFETCH(int, nTopic);
  ViewFixture f;
  CHTMLOptionsPage* page = Show(f);
  QVERIFY(page->Control(id) != nullptr);
  QCOMPARE(page->HelpTopic(id), nTopic);
}

// Supplies main with a QApplication, which widgets need, and runs the slots. The .moc file is
// included at the end because the Q_OBJECT class is declared in this source file and not in a
// header.
QTEST_MAIN(HtmlOptionsPageTest)
#include "html_options_page_test.moc"
