// The sheet's protocol: the button rule, Apply writing only pages that were shown, Cancel
// restoring, saving applying pending edits, and the list operations of the view.
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QSettings>
#include <QTest>
#include <cstdlib>

#include "document/folioweave_doc.h"
#include "pipeline_fixtures.h"
#include "ui/drag_list_ctrl.h"
#include "ui/gallery_sheet.h"
#include "ui/html_options_page.h"
#include "ui/html_thumb_page.h"
#include "ui/list_edits.h"
#include "ui/thumb_page.h"
#include "ui_test_support.h"

using namespace fw;
using namespace fw::test;

class ViewTest : public QObject {
  Q_OBJECT

 private slots:
  void buildButtonsFollowModifiedAndImages_data();
  void buildButtonsFollowModifiedAndImages();
  void buildButtonsOffDuringBuild();
  void pageAloneOnAFakeHost();
  void applyWritesOnlyPagesShown();
  void applyWithoutChangeMarksDocument();
  void everyControlExplainsItself();
  void applyRefusesValuesOutsideTheirRules_data();
  void applyRefusesValuesOutsideTheirRules();
  void applyIgnoredWhileBuildHoldsLock();
  void applyLeavesTheFocusWhereThePersonWorks();
  void buildAppliesPendingEditsWhenPreferred();
  void cancelRestores();
  void saveAppliesPendingEdits();
  void addInsideOutsideAndTwice();
  void addTakesCaptionsFromMetadata();
  void rebaseOnNewImageDirectory();
  void browseCancelledStillModifies();
  void imageDirectoryIsTheShownText();
  void initialUpdateOfMovedProjectMarksModified();
};

// Apply depends on the modified flag alone, while Generate needs both images and no pending edits:
// two images with an edit waiting give Apply on and Generate off.
void ViewTest::buildButtonsFollowModifiedAndImages_data() {
  QTest::addColumn<int>("nImages");
  QTest::addColumn<bool>("bModify");
  QTest::addColumn<bool>("bApplyEnabled");
  QTest::addColumn<bool>("bBuildEnabled");
  QTest::newRow("empty gallery") << 0 << false << false << false;
  QTest::newRow("empty gallery, modified") << 0 << true << true << false;
  QTest::newRow("images, not modified") << 2 << false << false << true;
  QTest::newRow("images, modified") << 2 << true << true << false;
}

void ViewTest::buildButtonsFollowModifiedAndImages() {
  QFETCH(int, nImages);
  QFETCH(bool, bModify);
  QFETCH(bool, bApplyEnabled);
  QFETCH(bool, bBuildEnabled);
  ViewFixture f;
  std::vector<std::string> photos;
  for (int i = 0; i < nImages; ++i) photos.push_back("p" + std::to_string(i) + ".jpg");
  f.UseGallery(photos);
  // Comes after UseGallery, whose OnInitialUpdate clears the sheet's modified flag.
  if (bModify) f.m_pView->MarkModified();
  // Every page follows the same rule, also one whose tab was never opened.
  for (int page = 0; page < 3; ++page) {
    QCOMPARE(f.ButtonEnabled(page, kIdApply), bApplyEnabled);
    QCOMPARE(f.ButtonEnabled(page, kIdCancel), bApplyEnabled);
    QCOMPARE(f.ButtonEnabled(page, kIdGenerate), bBuildEnabled);
    QCOMPARE(f.ButtonEnabled(page, kIdView), bBuildEnabled);
  }
}

void ViewTest::buildButtonsOffDuringBuild() {
  ViewFixture f;
  f.UseGallery({"a.jpg"});
  f.m_chosenFiles = {QString::fromStdString(f.MakePhoto("b.jpg"))};
  // Adding to an empty gallery keeps Generate off until Apply.
  f.Click(0, kIdAdd);
  QVERIFY(!f.ButtonEnabled(0, kIdGenerate));
  f.Click(0, kIdApply);
  QVERIFY(f.ButtonEnabled(0, kIdGenerate));
  f.Click(0, kIdGenerate);
  QVERIFY(f.m_pView->Progress());
  for (int page = 0; page < 3; ++page) {
    QVERIFY(!f.ButtonEnabled(page, kIdGenerate));
    QVERIFY(!f.ButtonEnabled(page, kIdView));
  }
  QVERIFY(WaitFor([&] { return f.m_pView->Progress() == nullptr; }));
  for (int page = 0; page < 3; ++page) QVERIFY(f.ButtonEnabled(page, kIdGenerate));
}

// The page base against a fake host: nothing before the first showing, the buttons call the host,
// and the button rule asks the host.
void ViewTest::pageAloneOnAFakeHost() {
  FakePageHost host;
  host.m_workList = {{"a.jpg", "", ""}};
  CHTMLThumbPage page(host);
  page.LoadFromDocument();
  page.UpdateControls();
  QVERIFY(!page.IsInitialized());
  QVERIFY(page.Control(kIdApply) == nullptr);
  page.show();
  QVERIFY(page.IsInitialized());
  QCOMPARE(host.m_nMarked, 0);
  auto button = [&](ControlName id) { return page.ControlAs<QPushButton>(id); };
  QVERIFY(button(kIdGenerate)->isEnabled());
  QVERIFY(!button(kIdApply)->isEnabled());
  host.m_bBuilding = true;
  page.UpdateControls();
  QVERIFY(!button(kIdGenerate)->isEnabled());
  QVERIFY(!button(kIdView)->isEnabled());
  host.m_bBuilding = false;
  page.OnChange();
  QCOMPARE(host.m_nMarked, 1);
  page.UpdateControls();
  QVERIFY(button(kIdApply)->isEnabled());
  QVERIFY(!button(kIdGenerate)->isEnabled());
  button(kIdApply)->click();
  button(kIdCancel)->click();
  host.m_bModified = false;
  page.UpdateControls();
  button(kIdGenerate)->click();
  button(kIdView)->click();
  QCOMPARE(host.m_nApplied, 1);
  QCOMPARE(host.m_nDiscarded, 1);
  QCOMPARE(host.m_nGenerated, 1);
  QCOMPARE(host.m_nViewed, 1);
  QCOMPARE(page.HelpTopic(kIdGenerate), 0x402);
}

void ViewTest::applyWritesOnlyPagesShown() {
  CFolioweaveDoc doc;
  doc.m_strImageDir = "/photos/";
  doc.m_nCaptionLocation = 7;  // no radio button stands for it
  doc.m_strTitle = "Kept";
  CFolioweaveView view(doc);
  view.OnInitialUpdate();
  // Never shown: no page has controls, so Apply writes nothing but the list.
  view.WorkList().push_back({"x.jpg", "", ""});
  view.ApplyChanges();
  QCOMPARE(doc.m_nCaptionLocation, 7);
  QCOMPARE(doc.m_images.size(), size_t(1));
  QVERIFY(doc.IsModified());
  // Shown: the Thumbnails page loads 7 as "With Picture" and writes it back as 2.
  view.show();
  QVERIFY(view.ThumbPage()->IsInitialized());
  QVERIFY(!view.ImagePage()->IsInitialized());
  QVERIFY(view.ThumbPage()->ControlAs<QRadioButton>(kIdWithPicture)->isChecked());
  view.ApplyChanges();
  QCOMPARE(doc.m_nCaptionLocation, 2);
  QCOMPARE(doc.m_strImageDir, std::string("/photos/"));
  QCOMPARE(doc.m_strTitle, std::string("Kept"));
}

void ViewTest::applyWithoutChangeMarksDocument() {
  ViewFixture f;
  f.UseGallery({"a.jpg"});
  QVERIFY(!f.m_doc.IsModified());
  // Without the flag the Apply button is disabled and the click below would do nothing. Apply does
  // not compare values: the document counts as modified even though every setting stayed the same.
  f.m_pView->MarkModified();
  f.Click(0, kIdApply);
  QVERIFY(f.m_doc.IsModified());
  QVERIFY(!f.m_pView->IsSheetModified());
  QVERIFY(!f.ButtonEnabled(0, kIdApply));
}

void ViewTest::applyIgnoredWhileBuildHoldsLock() {
  ViewFixture f;
  f.UseGallery({"a.jpg"});
  f.m_pView->ThumbPage()->ControlAs<QRadioButton>(kIdBesideThumbnail)->click();
  QVERIFY(f.m_pView->IsSheetModified());
  QVERIFY(f.m_doc.BeginBuild());
  f.m_pView->ApplyChanges();
  f.m_doc.EndBuild();
  QCOMPARE(f.m_doc.m_nCaptionLocation, 0);
  QVERIFY(f.m_pView->IsSheetModified());
  f.m_pView->ApplyChanges();
  QCOMPARE(f.m_doc.m_nCaptionLocation, 1);
}

void ViewTest::applyRefusesValuesOutsideTheirRules_data() {
  QTest::addColumn<int>("nPage");
  QTest::addColumn<ControlName>("field");
  QTest::addColumn<QString>("typed");
  QTest::addColumn<QString>("said");  // empty: the value is allowed and applied
  QTest::newRow("width too large") << 1 << kIdThumbWidth << "99999"
                                   << "Width must be 1 to 10000 pixels.";
  QTest::newRow("width largest") << 1 << kIdThumbWidth << "10000"
                                 << "";
  QTest::newRow("width empty") << 1 << kIdThumbWidth << ""
                               << "Width must be 1 to 10000 pixels.";
  QTest::newRow("height zero") << 1 << kIdThumbHeight << "0"
                               << "Height must be 1 to 10000 pixels.";
  QTest::newRow("spacing empty is 0") << 1 << kIdVertSpacing << ""
                                      << "";
  QTest::newRow("border too large") << 1 << kIdBorder << "10001"
                                    << "Border must be 0 to 10000 pixels.";
  QTest::newRow("number past int") << 1 << kIdHorzSpacing << "99999999999999999999"
                                   << "Horizontal spacing must be 0 to 10000 pixels.";
  QTest::newRow("no thumbnail folder") << 1 << kIdThumbDir << ""
                                       << "Save Directory must name a folder.";
  QTest::newRow("frame height negative") << 2 << kIdFrameHeight << "-5"
                                         << "Frame height must be 0 to 10000 pixels.";
  QTest::newRow("custom width zero") << 2 << kIdCustomWidth << "0"
                                     << "Custom page width must be 1 to 10000 pixels.";
  QTest::newRow("web quality zero") << 2 << kIdWebQuality << "0"
                                    << "Web picture quality must be 1 to 100.";
}

// Apply checks every field against its setting's rule, in the page's words: the first wrong field is
// shown with the focus on it, and nothing at all is applied until it is right.
void ViewTest::applyRefusesValuesOutsideTheirRules() {
  QFETCH(int, nPage);
  QFETCH(ControlName, field);
  QFETCH(QString, typed);
  QFETCH(QString, said);
  ViewFixture f;
  f.UseGallery({"a.jpg"});
  const GallerySettings before = f.m_doc;
  auto* page = static_cast<CGalleryPage*>(f.m_pView->Sheet()->Page(nPage));
  page->EnsureInitialized();
  // Another page's edit, which must wait with the wrong one.
  f.m_pView->ThumbPage()->ControlAs<QCheckBox>(kIdSeparatePages)->click();
  auto* edit = page->ControlAs<QLineEdit>(field);
  edit->setEnabled(true);
  edit->setText(typed);
  QString text;
  if (!said.isEmpty()) AnswerNextModal("OK", nullptr, &text);
  f.Click(0, kIdApply);
  if (said.isEmpty()) {
    QVERIFY(!f.m_pView->IsSheetModified());
    QCOMPARE(f.m_doc.m_bSeparatePages, 1 - before.m_bSeparatePages);
    return;
  }
  QCOMPARE(text, said);
  QVERIFY(f.m_pView->IsSheetModified());
  QCOMPARE(f.m_pView->Sheet()->currentWidget(), static_cast<QWidget*>(page));
  QCOMPARE(page->focusWidget(), static_cast<QWidget*>(edit));
  QCOMPARE(edit->text(), typed);
  QCOMPARE(f.m_doc.m_bSeparatePages, before.m_bSeparatePages);
  QCOMPARE(f.m_doc.m_nThumbWidth, before.m_nThumbWidth);
  QCOMPARE(f.m_doc.m_strThumbDir, before.m_strThumbDir);
  QVERIFY(!f.m_doc.IsModified());
}

// What's This, F1 and the context menu show a sentence for people, never a topic number or a member
// name; and a control's object name is its name, a word rather than a number.
void ViewTest::everyControlExplainsItself() {
  ViewFixture f;
  static const QRegularExpression code(QStringLiteral("\\bm_[a-z]|0x[0-9a-f]|[Hh]elp topic"));
  static const QRegularExpression word(QStringLiteral("^(?!id[0-9])[a-z][A-Za-z]{2,}[0-9]*$"));
  int nControls = 0;
  for (int nPage = 0; nPage < 3; ++nPage) {
    auto* page = static_cast<CGalleryPage*>(f.m_pView->Sheet()->Page(nPage));
    page->EnsureInitialized();
    for (ControlName id : page->ControlNames()) {
      const QString name = QLatin1String(id.data(), qsizetype(id.size()));
      const QString help = page->Control(id)->whatsThis();
      const QString where = page->Title() + " " + name + ": " + help;
      QCOMPARE(page->Control(id)->objectName(), name);
      QVERIFY2(word.match(name).hasMatch(), qPrintable(where));
      QVERIFY2(help.size() > 20, qPrintable(where));
      QVERIFY2(help.endsWith('.'), qPrintable(where));
      QVERIFY2(!code.match(help).hasMatch(), qPrintable(where));
      ++nControls;
    }
  }
  QVERIFY(nControls > 60);
}

// Apply turns itself off; the focus must not then land on the first field of the page (the image
// directory, its text selected) but stay where the person was typing, or move on to Generate.
void ViewTest::applyLeavesTheFocusWhereThePersonWorks() {
  ViewFixture f;
  f.UseGallery({"a.jpg"});
  f.m_pView->activateWindow();
  QVERIFY(QTest::qWaitForWindowActive(f.m_pView));
  CThumbPage* page = f.m_pView->ThumbPage();
  f.SelectRows({0});
  auto* caption = page->ControlAs<QPlainTextEdit>(kIdCaption);
  caption->setFocus();
  QTest::keyClicks(caption, "Sunset");
  QVERIFY(f.m_pView->IsSheetModified());
  auto* apply = page->ControlAs<QPushButton>(kIdApply);
  QTest::mouseClick(apply, Qt::LeftButton);
  QVERIFY(!f.m_pView->IsSheetModified());
  QCOMPARE(QApplication::focusWidget(), caption);

  QTest::keyClicks(caption, " again");
  apply->setFocus();
  QTest::keyClick(apply, Qt::Key_Space);
  QVERIFY(!f.m_pView->IsSheetModified());
  QCOMPARE(QApplication::focusWidget(), page->Control(kIdGenerate));
}

// With the preference, Generate is on while edits are pending and applies them (one undo step)
// before it builds; a field out of its range stops it at the field, nothing built.
void ViewTest::buildAppliesPendingEditsWhenPreferred() {
  QSettings().setValue("Build/ApplyFirst", true);
  ViewFixture f;
  QSettings().remove("Build/ApplyFirst");
  f.UseGallery({"a.jpg"});
  CThumbPage* page = f.m_pView->ThumbPage();
  f.SelectRows({0});
  page->ControlAs<QPlainTextEdit>(kIdCaption)->setPlainText("Sunset");
  QVERIFY(f.m_pView->IsSheetModified());
  QVERIFY(f.ButtonEnabled(0, kIdGenerate));
  QVERIFY(f.ButtonEnabled(0, kIdView));

  f.m_pView->ImagePage()->EnsureInitialized();
  auto* width = f.m_pView->ImagePage()->ControlAs<QLineEdit>(kIdThumbWidth);
  const QString goodWidth = width->text();
  width->setText("0");
  QString said;
  AnswerNextModal("OK", nullptr, &said);
  f.Click(0, kIdGenerate);
  QVERIFY(said.contains("Width"));
  QVERIFY(!f.m_pView->IsBuildInProgress());
  QVERIFY(f.m_pView->IsSheetModified());
  QCOMPARE(f.m_doc.m_images[0].m_strCaption, std::string());

  width->setText(goodWidth);
  f.Click(0, kIdView);
  QVERIFY(!f.m_pView->IsSheetModified());
  QCOMPARE(f.m_doc.m_images[0].m_strCaption, std::string("Sunset"));
  QVERIFY(WaitFor([&] { return !f.m_pView->IsBuildInProgress(); }, 60000));
  QVERIFY(QFileInfo::exists(QString::fromStdString(f.dir() + "thumbs/a_th.jpg")));
  QCOMPARE(f.m_opened.size(), std::size_t(1));
  page->Edits().Undo();
  QCOMPARE(f.m_doc.m_images[0].m_strCaption, std::string());
}

void ViewTest::cancelRestores() {
  ViewFixture f;
  f.UseGallery({"a.jpg", "b.jpg"});
  f.m_pView->ThumbPage()->ControlAs<QRadioButton>(kIdBesideThumbnail)->click();
  f.m_chosenFiles = {QString::fromStdString(f.MakePhoto("c.jpg"))};
  f.Click(0, kIdAdd);
  QCOMPARE(f.Rows().size(), 3);
  QVERIFY(f.ButtonEnabled(0, kIdCancel));
  f.Click(0, kIdCancel);
  QCOMPARE(f.Rows(), (QStringList{"a.jpg|", "b.jpg|"}));
  QCOMPARE(f.m_pView->WorkList(), f.m_doc.m_images);
  QVERIFY(f.m_pView->ThumbPage()->ControlAs<QRadioButton>(kIdBelowThumbnail)->isChecked());
  QVERIFY(!f.m_pView->IsSheetModified());
  QVERIFY(!f.ButtonEnabled(0, kIdCancel));
  QVERIFY(f.ButtonEnabled(0, kIdGenerate));
}

void ViewTest::saveAppliesPendingEdits() {
  ViewFixture f;
  f.UseGallery({"a.jpg"});
  f.m_pView->ThumbPage()->ControlAs<QRadioButton>(kIdWithPicture)->click();
  f.SelectRows({0});
  f.m_pView->ThumbPage()->CaptionField()->setPlainText("typed, not applied");
  std::string path = f.dir() + "saved.fwd";
  std::string err;
  QVERIFY(f.m_doc.OnSaveDocument(path, &err));
  CFolioweaveDoc reloaded;
  SilentLoadQuestions questions;
  QVERIFY(reloaded.OnOpenDocument(path, questions, &err));
  QCOMPARE(reloaded.m_nCaptionLocation, 2);
  QCOMPARE(reloaded.m_images.at(0).m_strCaption, std::string("typed, not applied"));
  QVERIFY(!f.m_pView->IsSheetModified());
}

void ViewTest::addInsideOutsideAndTwice() {
  ViewFixture f;
  f.UseGallery({});
  // A folder apart from the image directory: a photo from here is listed by its full path.
  QTemporaryDir other;
  std::string outside = other.path().toStdString() + "/b.jpg";
  MakeJpeg(outside, 8, 8);
  std::string inside = f.MakePhoto("sub/a.jpg");
  f.m_chosenFiles = {QString::fromStdString(inside), QString::fromStdString(outside),
                     QString::fromStdString(inside)};
  f.Click(0, kIdAdd);
  // Adds the same three paths again. Six paths in all leave two rows, since the inside photo
  // repeats within one choice and both repeat across the two clicks.
  f.Click(0, kIdAdd);
  QCOMPARE(f.Rows(), (QStringList{"sub/a.jpg|", QString::fromStdString(outside) + "|"}));
  QVERIFY(f.m_pView->IsSheetModified());
  // The document changes only on Apply.
  QVERIFY(f.m_doc.m_images.empty());
  f.Click(0, kIdApply);
  QCOMPARE(f.m_doc.m_images.size(), size_t(2));
}

// Add with "Captions from" set: a new photo gets its description; one already listed keeps the
// caption the person typed; None adds without.
void ViewTest::addTakesCaptionsFromMetadata() {
  if (std::system("command -v exiftool >/dev/null 2>&1") != 0) QSKIP("exiftool is not installed");
  ViewFixture f;
  f.m_doc.m_strImageDir = f.dir();
  f.m_doc.m_strThumbDir = f.dir() + "thumbs/";
  const std::string typed = f.MakePhoto("typed.jpg");
  const std::string tagged = f.MakePhoto("tagged.jpg");
  const std::string plain = f.MakePhoto("plain.jpg");
  for (const std::string& path : {typed, tagged})
    QCOMPARE(std::system(
                 ("exiftool -q -q -overwrite_original '-ImageDescription=Harbour at dusk' " + path).c_str()),
             0);
  f.m_doc.m_images = {{"typed.jpg", "My own words", ""}};
  f.m_pView->OnInitialUpdate();
  auto* from = f.m_pView->ThumbPage()->ControlAs<QComboBox>(kIdCaptionsFrom);
  QVERIFY(from);
  QCOMPARE(from->currentText(), QStringLiteral("None"));
  from->setCurrentIndex(from->findText(QStringLiteral("Description")));
  f.m_chosenFiles = {QString::fromStdString(typed), QString::fromStdString(tagged)};
  f.Click(0, kIdAdd);
  from->setCurrentIndex(from->findText(QStringLiteral("None")));
  f.m_chosenFiles = {QString::fromStdString(plain)};
  f.Click(0, kIdAdd);
  const ImageList expected = {
      {"typed.jpg", "My own words", ""}, {"tagged.jpg", "Harbour at dusk", ""}, {"plain.jpg", "", ""}};
  QCOMPARE(f.m_pView->WorkList(), expected);
}

void ViewTest::rebaseOnNewImageDirectory() {
  ViewFixture f;
  f.m_doc.m_strImageDir = f.dir();
  f.m_doc.m_images = {{"Trip/c.jpg", "C", "g"}, {"a.jpg", "A", ""}};
  f.m_pView->OnInitialUpdate();
  f.m_chosenFolder = QString::fromStdString(f.dir() + "Trip");
  f.Click(0, kIdBrowse);
  QString newDir = QString::fromStdString(f.dir() + "Trip/");
  QCOMPARE(f.m_pView->ThumbPage()->ControlAs<QLineEdit>(kIdImageDir)->text(), newDir);
  QCOMPARE(f.Rows(), (QStringList{"c.jpg|g", QString::fromStdString(f.dir()) + "a.jpg|"}));
  QCOMPARE(f.m_pView->WorkList()[0].m_strCaption, std::string("C"));
  f.Click(0, kIdApply);
  QCOMPARE(QString::fromStdString(f.m_doc.m_strImageDir), newDir);
}

void ViewTest::browseCancelledStillModifies() {
  ViewFixture f;
  f.UseGallery({"a.jpg"});
  // An empty optional is the chooser's answer for a cancelled dialog. The sheet still counts as
  // modified, though the rows stay as they were.
  f.m_chosenFolder.reset();
  f.Click(0, kIdBrowse);
  QVERIFY(f.m_pView->IsSheetModified());
  QVERIFY(f.ButtonEnabled(0, kIdApply));
  QCOMPARE(f.Rows(), QStringList{"a.jpg|"});
}

void ViewTest::imageDirectoryIsTheShownText() {
  ViewFixture f;
  f.UseGallery({});
  f.m_chosenFolder = QString::fromStdString(f.dir() + "new");
  f.Click(0, kIdBrowse);
  // The view answers with the directory in the field, before any Apply, while the document keeps
  // the old one.
  QCOMPARE(f.m_pView->GetImageDirectory(), f.dir() + "new/");
  QCOMPARE(f.m_doc.m_strImageDir, f.dir());
}

void ViewTest::initialUpdateOfMovedProjectMarksModified() {
  ViewFixture f;
  f.m_doc.m_images = {{"a.jpg", "", ""}};
  f.m_doc.m_bImagesMoved = 1;
  // Sets the sheet's flag first, so that the update can be seen to clear it.
  f.m_pView->MarkModified();
  f.m_pView->OnInitialUpdate();
  // The two flags part here: moved images leave the document needing a save, but the freshly
  // loaded sheet has nothing to apply.
  QVERIFY(f.m_doc.IsModified());
  QVERIFY(!f.m_pView->IsSheetModified());
}

// Supplies main() with a QApplication, which widgets need. The class is declared in a .cpp, so its
// moc code has to be included below.
QTEST_MAIN(ViewTest)
#include "view_test.moc"
