// The Image Options page: the thumbnail directory's separator, numbers read back as atoi reads them,
// the quality slider, BMP hiding the quality controls, Use Width / Use Height, Browse, every value
// through Apply and a saved project, and the help topics.
#include "ui/html_thumb_page.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QSlider>
#include <QTest>
#include <cstdlib>

#include "document/folioweave_doc.h"
#include "document/load_questions.h"
#include "test_support.h"
#include "ui/gallery_sheet.h"
#include "ui/number_text.h"
#include "ui_test_support.h"

using namespace fw;
using namespace fw::test;

class HtmlThumbPageTest : public QObject {
  Q_OBJECT

 private slots:
  // Qt Test runs the private slots in the order declared here. A slot whose name ends in _data is
  // not a test of its own: it fills the table of rows for the slot of the same name, which then
  // runs once per row.
  void atoiText_data();
  void atoiText();
  void thumbDirGetsSeparator_data();
  void thumbDirGetsSeparator();
  void digitsOnlyFields();
  void sliderMarksModifiedOnRelease();
  void sliderPositionStoredAtApply();
  void bmpHidesQualityControls();
  void useWidthUseHeightEnableFields_data();
  void useWidthUseHeightEnableFields();
  void browseAppendsSeparator_data();
  void browseAppendsSeparator();
  void radioGroupsLoadAndSave_data();
  void radioGroupsLoadAndSave();
  void neverShownWritesNothing();
  void convertToSrgbLoadsAndSaves();
  void fitInBoxUsesBothSizes_data();
  void fitInBoxUsesBothSizes();
  void everyValueThroughApplyAndProject();
  void cancelRestores();
  void helpTopics_data();
  void helpTopics();

 private:
  CHTMLThumbPage* Show(ViewFixture& f) {
    f.m_pView->Sheet()->setCurrentIndex(1);
    // Controls made while the page is being shown appear with the next turn of the event loop.
    QCoreApplication::processEvents();
    CHTMLThumbPage* page = f.m_pView->ImagePage();
    if (!page->IsInitialized()) qFatal("the Image Options page was not initialised by showing it");
    return page;
  }
  template <class T>
  T* Ctl(ViewFixture& f, ControlName id) {
    return f.m_pView->ImagePage()->ControlAs<T>(id);
  }
};

// The rows from "unsigned text of a negative" on assume a 64-bit long: the text is read as long
// and then cut to 32 bits. 4294967291 is 2^32 - 5, so the cut leaves -5. The 24-digit row
// saturates at the largest long, whose low 32 bits are all ones, which gives -1.
void HtmlThumbPageTest::atoiText_data() {
  QTest::addColumn<QString>("text");
  QTest::addColumn<int>("nExpected");
  QTest::newRow("empty gives 0") << "" << 0;
  QTest::newRow("digits") << "120" << 120;
  QTest::newRow("leading digits only") << "12abc" << 12;
  QTest::newRow("no digits") << "abc" << 0;
  QTest::newRow("blanks and sign") << "  -5" << -5;
  QTest::newRow("plus sign") << "+7" << 7;
  QTest::newRow("unsigned text of a negative comes back") << "4294967291" << -5;
  QTest::newRow("past int, within long: cut to int") << "99999999999" << static_cast<int>(99999999999L);
  QTest::newRow("past long: saturates, then cut") << "999999999999999999999999" << -1;
}

void HtmlThumbPageTest::atoiText() {
  QFETCH(QString, text);
  QFETCH(int, nExpected);
  QCOMPARE(AtoiText(text), nExpected);
  // The C library's own atoi serves as a second reference, but only for texts shorter than 18
  // characters. Those hold at most 17 digits and so fit a 64-bit long; the 24-digit row is left
  // out because atoi is undefined for values it cannot represent.
  if (text.size() < 18) QCOMPARE(AtoiText(text), std::atoi(text.toLatin1().constData()));
}

// An empty stored column marks the row where Apply must be refused, and the test body branches on
// it. The backslash row shows that either kind of slash at the end counts as a separator, so
// nothing is appended to it.
void HtmlThumbPageTest::thumbDirGetsSeparator_data() {
  QTest::addColumn<QString>("typed");
  QTest::addColumn<std::string>("stored");
  QTest::newRow("no separator: one appended") << "/gal/out" << std::string("/gal/out/");
  QTest::newRow("slash kept") << "/gal/out/" << std::string("/gal/out/");
  QTest::newRow("backslash kept") << "thumbs\\" << std::string("thumbs\\");
  // Stored as "/", the build would write into the root folder: refused, the folder stays.
  QTest::newRow("emptied: refused") << "" << std::string();
}

void HtmlThumbPageTest::thumbDirGetsSeparator() {
  QFETCH(QString, typed);
  QFETCH(std::string, stored);
  ViewFixture f;
  Show(f);
  // Taken before typing, because a refused Apply has to leave exactly this folder in the document.
  const std::string before = f.m_doc.m_strThumbDir;
  Ctl<QLineEdit>(f, kIdThumbDir)->setText(typed);
  QVERIFY(f.m_pView->IsSheetModified());
  QString said;
  // Prepared before the click, since a modal message raised by Apply would otherwise wait for an
  // answer that nobody gives. In the other rows nothing is prepared and said stays empty, which is
  // compared below.
  if (stored.empty()) AnswerNextModal("OK", nullptr, &said);
  f.Click(1, kIdApply);
  QCOMPARE(f.m_doc.m_strThumbDir, stored.empty() ? before : stored);
  QCOMPARE(said, QString(stored.empty() ? "Save Directory must name a folder." : ""));
  // The field itself shows the text as typed until the page loads again.
  QCOMPARE(Ctl<QLineEdit>(f, kIdThumbDir)->text(), typed);
}

void HtmlThumbPageTest::digitsOnlyFields() {
  ViewFixture f;
  Show(f);
  Ctl<QCheckBox>(f, kIdUseHeight)->click();
  for (ControlName id : {kIdThumbWidth, kIdThumbHeight, kIdVertSpacing, kIdHorzSpacing, kIdBorder}) {
    auto* field = Ctl<QLineEdit>(f, id);
    field->clear();
    QTest::keyClicks(field, "1x2-3 ");
    QCOMPARE(field->text(), QString("123"));
  }
  // An emptied field reads as 0: a border of 0 is allowed, a width of 0 is not, and is not applied.
  Ctl<QLineEdit>(f, kIdThumbWidth)->clear();
  Ctl<QLineEdit>(f, kIdBorder)->clear();
  QString said;
  AnswerNextModal("OK", nullptr, &said);
  f.Click(1, kIdApply);
  QCOMPARE(said, QString("Width must be 1 to 10000 pixels."));
  QCOMPARE(f.m_doc.m_nThumbWidth, 64);
  Ctl<QLineEdit>(f, kIdThumbWidth)->setText("80");
  f.Click(1, kIdApply);
  QCOMPARE(f.m_doc.m_nThumbWidth, 80);
  QCOMPARE(f.m_doc.m_nBorder, 0);
  QCOMPARE(f.m_doc.m_nThumbHeight, 123);
}

void HtmlThumbPageTest::sliderMarksModifiedOnRelease() {
  ViewFixture f;
  Show(f);
  auto* slider = Ctl<QSlider>(f, kIdQuality);
  // Loading the page sets the slider too, and that must not count as a change by the user. Without
  // this check the test could pass on a sheet that was modified from the start.
  QVERIFY(!f.m_pView->IsSheetModified());
  QPoint far(slider->width() - 3, slider->height() / 2);
  QTest::mousePress(slider, Qt::LeftButton, {}, far);
  // While the button is held the sheet stays unmodified; the change is reported once, on release.
  // The same point is used for press and release, so no drag is involved.
  QVERIFY(!f.m_pView->IsSheetModified());
  QTest::mouseRelease(slider, Qt::LeftButton, {}, far);
  QVERIFY(f.m_pView->IsSheetModified());
  QVERIFY(f.ButtonEnabled(1, kIdApply));
}

void HtmlThumbPageTest::sliderPositionStoredAtApply() {
  ViewFixture f;
  Show(f);
  auto* slider = Ctl<QSlider>(f, kIdQuality);
  QCOMPARE(slider->minimum(), 0);
  QCOMPARE(slider->maximum(), 100);
  QCOMPARE(slider->tickInterval(), 10);
  QCOMPARE(slider->singleStep(), 1);
  QCOMPARE(slider->pageStep(), 10);
  // The starting value matters for the sum below: 80, plus a page step of 10, plus a single step
  // of 1, gives 91. The slider's range and steps are checked first, so a changed step fails there
  // and not as an unexplained total.
  QCOMPARE(slider->value(), 80);
  slider->setFocus();
  QTest::keyClick(slider, Qt::Key_PageUp);
  QTest::keyClick(slider, Qt::Key_Right);
  QCOMPARE(slider->value(), 91);
  // A move by the keyboard is kept too: it leaves the sheet modified, so it can be applied.
  QVERIFY(f.m_pView->IsSheetModified());
  f.Click(1, kIdApply);
  QCOMPARE(f.m_doc.m_nJpegQuality, 91);
}

// Switching to BMP only hides the label, the slider and the "High" text. The slider keeps its
// position, here 35, so going back to JPEG brings the earlier quality back. BMP is stored as
// format 0.
void HtmlThumbPageTest::bmpHidesQualityControls() {
  ViewFixture f;
  Show(f);
  auto* slider = Ctl<QSlider>(f, kIdQuality);
  slider->setValue(35);
  // Fetched as plain QWidget so that labels and slider fit in one list; the texts are read through
  // QLabel just below.
  QList<QWidget*> quality{Ctl<QWidget>(f, kIdQualityLabel), slider, Ctl<QWidget>(f, kIdQualityHigh)};
  QCOMPARE(Ctl<QLabel>(f, kIdQualityLabel)->text(), QString("JPEG Quality:"));
  QCOMPARE(Ctl<QLabel>(f, kIdQualityHigh)->text(), QString("High"));
  for (QWidget* w : quality) QVERIFY(w->isVisible());
  Ctl<QRadioButton>(f, kIdFormatBmp)->click();
  for (QWidget* w : quality) QVERIFY(!w->isVisible());
  Ctl<QRadioButton>(f, kIdFormatJpeg)->click();
  for (QWidget* w : quality) QVERIFY(w->isVisible());
  QCOMPARE(slider->value(), 35);
  Ctl<QRadioButton>(f, kIdFormatBmp)->click();
  f.Click(1, kIdApply);
  QCOMPARE(f.m_doc.m_nThumbFormat, 0);
}

void HtmlThumbPageTest::useWidthUseHeightEnableFields_data() {
  QTest::addColumn<bool>("bUseWidth");
  QTest::addColumn<bool>("bUseHeight");
  QTest::newRow("width only") << true << false;
  QTest::newRow("height only") << false << true;
  QTest::newRow("both") << true << true;
  QTest::newRow("neither") << false << false;
}

void HtmlThumbPageTest::useWidthUseHeightEnableFields() {
  QFETCH(bool, bUseWidth);
  QFETCH(bool, bUseHeight);
  ViewFixture f;
  f.m_doc.m_bUseWidth = 0;
  f.m_doc.m_bUseHeight = 0;
  f.m_doc.m_nThumbWidth = 90;
  f.m_doc.m_nThumbHeight = 70;
  // Loads the page from the document fields set just above. Both Use flags start at 0, so every
  // row begins with both fields disabled and has to enable them by clicking.
  f.m_pView->OnInitialUpdate();
  Show(f);
  QVERIFY(!Ctl<QLineEdit>(f, kIdThumbWidth)->isEnabled());
  QVERIFY(!Ctl<QLineEdit>(f, kIdThumbHeight)->isEnabled());
  if (bUseWidth) Ctl<QCheckBox>(f, kIdUseWidth)->click();
  if (bUseHeight) Ctl<QCheckBox>(f, kIdUseHeight)->click();
  QCOMPARE(Ctl<QLineEdit>(f, kIdThumbWidth)->isEnabled(), bUseWidth);
  QCOMPARE(Ctl<QLineEdit>(f, kIdThumbHeight)->isEnabled(), bUseHeight);
  // In the "neither" row no check box is clicked and the sheet would stay unmodified. Typing a
  // suffix gives Apply something to store, so that the row also goes through the save.
  if (!bUseWidth && !bUseHeight) Ctl<QLineEdit>(f, kIdThumbSuffix)->setText("_s");
  f.Click(1, kIdApply);
  QCOMPARE(f.m_doc.m_bUseWidth, bUseWidth ? 1 : 0);
  QCOMPARE(f.m_doc.m_bUseHeight, bUseHeight ? 1 : 0);
  // The numbers are stored as shown, used or not.
  QCOMPARE(f.m_doc.m_nThumbWidth, 90);
  QCOMPARE(f.m_doc.m_nThumbHeight, 70);
}

// The optional stands for the answer of the folder dialog: a folder when one is chosen, nothing
// when it is cancelled. The root row guards against "//", because "/" already ends with a
// separator.
void HtmlThumbPageTest::browseAppendsSeparator_data() {
  QTest::addColumn<std::optional<QString>>("chosen");
  QTest::addColumn<QString>("shown");
  QTest::newRow("chosen folder gets a separator") << std::optional<QString>("/srv/web") << "/srv/web/";
  QTest::newRow("root stays one separator") << std::optional<QString>("/") << "/";
  QTest::newRow("cancelled: field unchanged") << std::optional<QString>() << "/old/thumbs/";
}

void HtmlThumbPageTest::browseAppendsSeparator() {
  QFETCH(std::optional<QString>, chosen);
  QFETCH(QString, shown);
  ViewFixture f;
  f.m_doc.m_strThumbDir = "/old/thumbs/";
  f.m_pView->OnInitialUpdate();
  CHTMLThumbPage* page = Show(f);
  QString start;
  // Takes the place of the folder dialog, so no window opens. It records the folder the dialog
  // would start in, which has to be the one shown in the field, and hands back the row's answer.
  page->m_chooseFolder = [&](const QString& startDir) {
    start = startDir;
    return chosen;
  };
  f.Click(1, kIdThumbBrowse);
  QCOMPARE(start, QString("/old/thumbs/"));
  QCOMPARE(Ctl<QLineEdit>(f, kIdThumbDir)->text(), shown);
  // Chosen or cancelled, the sheet is modified.
  QVERIFY(f.m_pView->IsSheetModified());
}

// The stored number is the position in the group, and a number outside 0 to 2 selects the third
// button. Saving then writes that button's number, so a stored 9 or -1 becomes 2 once the page is
// applied.
void HtmlThumbPageTest::radioGroupsLoadAndSave_data() {
  QTest::addColumn<int>("nStored");
  QTest::addColumn<int>("nButton");  // 0, 1, 2: first, second, third of each group
  QTest::addColumn<int>("nSaved");
  QTest::newRow("0") << 0 << 0 << 0;
  QTest::newRow("1") << 1 << 1 << 1;
  QTest::newRow("2") << 2 << 2 << 2;
  QTest::newRow("any other value: the third") << 9 << 2 << 2;
  QTest::newRow("negative: the third") << -1 << 2 << 2;
}

void HtmlThumbPageTest::radioGroupsLoadAndSave() {
  QFETCH(int, nStored);
  QFETCH(int, nButton);
  QFETCH(int, nSaved);
  ViewFixture f;
  f.m_doc.m_nVertAlign = nStored;
  f.m_doc.m_nHorzAlign = nStored;
  f.m_doc.m_nThumbFormat = nStored;
  f.m_pView->OnInitialUpdate();
  Show(f);
  const ControlName vert[] = {kIdVertTop, kIdVertBottom, kIdVertCenter};
  const ControlName horz[] = {kIdHorzLeft, kIdHorzRight, kIdHorzCenter};
  for (int i = 0; i < 3; ++i) {
    QCOMPARE(Ctl<QRadioButton>(f, vert[i])->isChecked(), i == nButton);
    QCOMPARE(Ctl<QRadioButton>(f, horz[i])->isChecked(), i == nButton);
  }
  QCOMPARE(Ctl<QRadioButton>(f, kIdFormatBmp)->isChecked(), nStored == 0);
  QCOMPARE(Ctl<QRadioButton>(f, kIdFormatJpeg)->isChecked(), nStored != 0);
  f.m_pView->ApplyChanges();
  QCOMPARE(f.m_doc.m_nVertAlign, nSaved);
  QCOMPARE(f.m_doc.m_nHorzAlign, nSaved);
  QCOMPARE(f.m_doc.m_nThumbFormat, nStored == 0 ? 0 : 1);
}

// The sRGB choice shows the document's value, marks the sheet changed when clicked and is stored at
// Apply; off by default, so a gallery that never touches it stays a 1.4 file.
void HtmlThumbPageTest::convertToSrgbLoadsAndSaves() {
  // Both starting values are needed, because one click flips the box: 0 must be stored as 1 and 1
  // as 0. A page that always stored the same number would pass only one of the two rounds.
  for (int stored : {0, 1}) {
    ViewFixture f;
    f.m_doc.m_bConvertToSrgb = stored;
    f.m_pView->OnInitialUpdate();
    Show(f);
    auto* box = Ctl<QCheckBox>(f, kIdConvertToSrgb);
    QCOMPARE(box->isChecked(), stored == 1);
    QVERIFY(!box->toolTip().isEmpty());
    box->click();
    QVERIFY(f.m_pView->IsSheetModified());
    f.Click(1, kIdApply);
    QCOMPARE(f.m_doc.m_bConvertToSrgb, 1 - stored);
  }
}

// The row names describe the state after the test's single click, not the stored one. A stored 0
// is ticked by the click, and a stored 1 is unticked.
void HtmlThumbPageTest::fitInBoxUsesBothSizes_data() {
  QTest::addColumn<int>("nStoredFit");
  QTest::addColumn<bool>("bUseWidth");
  QTest::newRow("ticked: Use Width kept aside") << 0 << true;
  QTest::newRow("ticked with neither Use") << 0 << false;
  QTest::newRow("unticked: the Use check boxes count again") << 1 << true;
}

// Fit Inside enables both size fields and sets the Use check boxes aside (they keep their state);
// it is stored at Apply, and unticking it brings back the enable rules of the Use check boxes.
void HtmlThumbPageTest::fitInBoxUsesBothSizes() {
  QFETCH(int, nStoredFit);
  QFETCH(bool, bUseWidth);
  ViewFixture f;
  f.m_doc.m_bFitInBox = nStoredFit;
  f.m_doc.m_bUseWidth = bUseWidth ? 1 : 0;
  f.m_doc.m_bUseHeight = 0;
  f.m_pView->OnInitialUpdate();
  Show(f);
  auto* fit = Ctl<QCheckBox>(f, kIdFitInBox);
  QCOMPARE(fit->isChecked(), nStoredFit == 1);
  QVERIFY(!fit->toolTip().isEmpty());
  fit->click();
  QVERIFY(f.m_pView->IsSheetModified());
  // True when the click has ticked the box. With the box ticked both sizes are enabled whatever
  // the Use flags say; without it the width follows bUseWidth, and the height stays disabled
  // because Use Height is 0 in every row.
  const bool bBox = nStoredFit == 0;
  QCOMPARE(Ctl<QLineEdit>(f, kIdThumbWidth)->isEnabled(), bBox || bUseWidth);
  QCOMPARE(Ctl<QLineEdit>(f, kIdThumbHeight)->isEnabled(), bBox);
  QCOMPARE(Ctl<QCheckBox>(f, kIdUseWidth)->isEnabled(), !bBox);
  QCOMPARE(Ctl<QCheckBox>(f, kIdUseHeight)->isEnabled(), !bBox);
  QCOMPARE(Ctl<QCheckBox>(f, kIdUseWidth)->isChecked(), bUseWidth);
  f.Click(1, kIdApply);
  QCOMPARE(f.m_doc.m_bFitInBox, bBox ? 1 : 0);
  QCOMPARE(f.m_doc.m_bUseWidth, bUseWidth ? 1 : 0);
  QCOMPARE(f.m_doc.m_bUseHeight, 0);
}

void HtmlThumbPageTest::neverShownWritesNothing() {
  ViewFixture f;
  f.m_doc.m_strThumbDir = "no-separator";
  f.m_doc.m_nJpegQuality = 250;
  f.m_pView->OnInitialUpdate();
  f.m_pView->ApplyChanges();
  QVERIFY(!f.m_pView->ImagePage()->IsInitialized());
  QCOMPARE(f.m_doc.m_strThumbDir, std::string("no-separator"));
  QCOMPARE(f.m_doc.m_nJpegQuality, 250);
}

void HtmlThumbPageTest::everyValueThroughApplyAndProject() {
  ViewFixture f;
  Show(f);
  Ctl<QLineEdit>(f, kIdThumbDir)->setText(QString::fromStdString(f.dir()) + "web");
  Ctl<QCheckBox>(f, kIdUseWidth)->click();   // on → off
  Ctl<QCheckBox>(f, kIdUseHeight)->click();  // off → on
  Ctl<QLineEdit>(f, kIdThumbWidth)->setText("150");
  Ctl<QLineEdit>(f, kIdThumbHeight)->setText("110");
  Ctl<QLineEdit>(f, kIdThumbSuffix)->setText("-small");
  Ctl<QRadioButton>(f, kIdFormatBmp)->click();
  Ctl<QSlider>(f, kIdQuality)->setValue(55);
  Ctl<QLineEdit>(f, kIdVertSpacing)->setText("7");
  Ctl<QLineEdit>(f, kIdHorzSpacing)->setText("9");
  Ctl<QLineEdit>(f, kIdBorder)->setText("3");
  Ctl<QRadioButton>(f, kIdVertCenter)->click();
  Ctl<QRadioButton>(f, kIdHorzRight)->click();
  QVERIFY(f.ButtonEnabled(1, kIdApply));
  f.Click(1, kIdApply);
  QVERIFY(!f.m_pView->IsSheetModified());

  auto check = [&](const GallerySettings& s) {
    QCOMPARE(s.m_strThumbDir, f.dir() + "web/");
    QCOMPARE(s.m_bUseWidth, 0);
    QCOMPARE(s.m_bUseHeight, 1);
    QCOMPARE(s.m_nThumbWidth, 150);
    QCOMPARE(s.m_nThumbHeight, 110);
    QCOMPARE(s.m_strThumbSuffix, std::string("-small"));
    QCOMPARE(s.m_nThumbFormat, 0);
    QCOMPARE(s.m_nJpegQuality, 55);
    QCOMPARE(s.m_nVertSpacing, 7);
    QCOMPARE(s.m_nHorzSpacing, 9);
    QCOMPARE(s.m_nBorder, 3);
    QCOMPARE(s.m_nVertAlign, 2);
    QCOMPARE(s.m_nHorzAlign, 1);
  };
  check(f.m_doc);

  std::string path = f.dir() + "options.fwd";
  std::string err;
  QVERIFY2(f.m_doc.OnSaveDocument(path, &err), err.c_str());
  CFolioweaveDoc reloaded;
  SilentLoadQuestions questions;
  QVERIFY2(reloaded.OnOpenDocument(path, questions, &err), err.c_str());
  check(reloaded);

  // A fresh view over the reloaded project shows the same values.
  CFolioweaveView view(reloaded);
  view.OnInitialUpdate();
  view.show();
  view.Sheet()->setCurrentIndex(1);
  QCoreApplication::processEvents();
  CHTMLThumbPage* page = view.ImagePage();
  QCOMPARE(page->ControlAs<QLineEdit>(kIdThumbDir)->text(), QString::fromStdString(f.dir() + "web/"));
  QCOMPARE(page->ControlAs<QLineEdit>(kIdThumbWidth)->text(), QString("150"));
  QVERIFY(!page->ControlAs<QLineEdit>(kIdThumbWidth)->isEnabled());
  QVERIFY(page->ControlAs<QRadioButton>(kIdFormatBmp)->isChecked());
  QVERIFY(!page->ControlAs<QSlider>(kIdQuality)->isVisible());
  QCOMPARE(page->ControlAs<QSlider>(kIdQuality)->value(), 55);
  QVERIFY(page->ControlAs<QRadioButton>(kIdVertCenter)->isChecked());
  QVERIFY(page->ControlAs<QRadioButton>(kIdHorzRight)->isChecked());
  QVERIFY(!view.IsSheetModified());
}

// Cancel has to bring back the dependent state as well as the values. Clicking BMP hid the quality
// slider, so returning to JPEG must show it again, and the sheet must count as unmodified.
void HtmlThumbPageTest::cancelRestores() {
  ViewFixture f;
  Show(f);
  Ctl<QLineEdit>(f, kIdThumbSuffix)->setText("typed");
  Ctl<QRadioButton>(f, kIdFormatBmp)->click();
  f.Click(1, kIdCancel);
  QCOMPARE(Ctl<QLineEdit>(f, kIdThumbSuffix)->text(), QString("_th"));
  QVERIFY(Ctl<QRadioButton>(f, kIdFormatJpeg)->isChecked());
  QVERIFY(Ctl<QSlider>(f, kIdQuality)->isVisible());
  QVERIFY(!f.m_pView->IsSheetModified());
}

void HtmlThumbPageTest::helpTopics_data() {
  QTest::addColumn<ControlName>("id");
  QTest::addColumn<int>("nTopic");
  const std::pair<ControlName, int> table[] = {
      {kIdVertSpacing, 0x202}, {kIdHorzSpacing, 0x202}, {kIdBorder, 0x202},      {kIdVertTop, 0x203},
      {kIdVertBottom, 0x203},  {kIdVertCenter, 0x203},  {kIdHorzLeft, 0x203},    {kIdHorzRight, 0x203},
      {kIdHorzCenter, 0x203},  {kIdThumbDir, 0x102},    {kIdThumbBrowse, 0x102}, {kIdThumbWidth, 0x103},
      {kIdThumbHeight, 0x103}, {kIdUseWidth, 0x103},    {kIdUseHeight, 0x103},   {kIdThumbSuffix, 0x104},
      {kIdFormatBmp, 0x105},   {kIdFormatJpeg, 0x105},  {kIdQuality, 0x105},     {kIdQualityHigh, 0x105},
      {kIdApply, 0x400},       {kIdCancel, 0x401},      {kIdGenerate, 0x402},    {kIdView, 0x403}};
  for (auto [id, nTopic] : table) QTest::addRow("%s", std::string(id).c_str()) << id << nTopic;
}

void HtmlThumbPageTest::helpTopics() {
  QFETCH(ControlName, id);
  QFETCH(int, nTopic);
  ViewFixture f;
  CHTMLThumbPage* page = Show(f);
  QVERIFY(page->Control(id) != nullptr);
  QCOMPARE(page->HelpTopic(id), nTopic);
}

// The class with Q_OBJECT is defined in a .cpp file, so the moc output has to be included after
// it; without that include the program would not link.
QTEST_MAIN(HtmlThumbPageTest)
#include "html_thumb_page_test.moc"
