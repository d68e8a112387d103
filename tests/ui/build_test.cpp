// Generate and View from the sheet: the progress dialog, the worker's questions on the UI thread,
// Cancel, and the pages reloaded when the build ends.
#include <QCheckBox>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <chrono>
#include <functional>
#include <memory>
#include <thread>

#include "pipeline_fixtures.h"
#include "test_support.h"
#include "ui/list_edits.h"
#include "ui/program_settings.h"
#include "ui/progress_dialog.h"
#include "ui/thumb_page.h"
#include "ui_test_support.h"

using namespace fw;
using namespace fw::test;

namespace {

// Polls without running the event loop, so that what the worker queues stays queued. The bound is
// generous: a loaded machine may take long to get there, a broken build never does.
bool WaitWithoutEvents(const std::function<bool()>& condition) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (!condition()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

// p0.jpg, p1.jpg, ...
std::vector<std::string> Photos(int n) {
  std::vector<std::string> photos;
  for (int i = 0; i < n; ++i) photos.push_back("p" + std::to_string(i) + ".jpg");
  return photos;
}

// A view over a gallery of the named photos, with the builds it finishes counted, and modal windows
// answered by handlers while the event loop runs.
struct BuildFixture : ViewFixture {
  explicit BuildFixture(const std::vector<std::string>& photos) { UseGallery(photos); }

  // Presses Generate (or View) and leaves the build running.
  void Start(ControlName button = kIdGenerate) { Click(0, button); }
  // Waits until n builds in all have finished (for as long as a loaded machine may need).
  bool WaitForBuilds(int n = 1) {
    return WaitFor([&] { return m_finished.count() == n; }, 60000);
  }
  // Presses Generate (or View) and waits for that build to finish.
  bool Build(ControlName button = kIdGenerate) {
    const int n = static_cast<int>(m_finished.count()) + 1;
    Start(button);
    return WaitForBuilds(n);
  }

  // Hands every modal window that is up to `handler` until it returns true.
  void OnModal(const std::function<bool(QWidget*)>& handler) {
    auto timer = std::make_unique<QTimer>();
    QTimer* pTimer = timer.get();
    QObject::connect(pTimer, &QTimer::timeout, [pTimer, handler] {
      if (QWidget* modal = QApplication::activeModalWidget()) {
        if (handler(modal)) pTimer->stop();
      }
    });
    pTimer->start(10);
    m_timers.push_back(std::move(timer));
  }
  // Closes every modal window, counting them in *pnBoxes: for builds that must ask nothing.
  void CloseEveryModal(int* pnBoxes) {
    OnModal([pnBoxes](QWidget* modal) {
      ++*pnBoxes;
      modal->close();
      return false;
    });
  }
  // Hands the overwrite question (the Warning box) to `answer`, once.
  void OnWarning(const std::function<void(QWidget*)>& answer) {
    OnModal([answer](QWidget* modal) {
      if (modal->windowTitle() != "Warning") return false;
      answer(modal);
      return true;
    });
  }

  QSignalSpy m_finished{m_pView, &CFolioweaveView::BuildFinished};
  std::vector<std::unique_ptr<QTimer>> m_timers;
};

}  // namespace

class BuildTest : public QObject {
  Q_OBJECT

 private slots:
  // What an earlier test chose in the progress window stays out of the next.
  void init() { QSettings().clear(); }
  void generateWritesGallery();
  void viewOpensFirstPage();
  void cancelAfterQuestionQueuedDoesNotFreeze();
  void cancelAfterErrorQueuedDoesNotFreeze();
  void cancelAtOnceWritesNoPage();
  void overwriteQuestionIsTheWarningBox();
  void undecodableImageShowsErrorAndBuildGoesOn();
  void missingImagesLeftOutAndKept();
  void editsDuringBuildAreKept();
  void undoHistoryOutlastsABuild();
  void problemsCollectedInOneBox();
  void stopAtFirstProblem();
  void keyOnOverwriteQuestionKeeps_data();
  void keyOnOverwriteQuestionKeeps();
  void remakeChangedOnlyAsksNothing();
  void generateOpensTheFolderWhenChosen_data();
  void generateOpensTheFolderWhenChosen();
};

void BuildTest::generateWritesGallery() {
  BuildFixture f({"a.jpg", "sub/b.jpg"});
  f.m_doc.m_images[1].m_strCaption = "Bee";
  f.m_pView->OnInitialUpdate();
  f.Start();
  QPointer<CProgressDialog> progress = f.m_pView->Progress();
  QVERIFY(progress);
  QVERIFY(progress->isVisible());
  QCOMPARE(progress->windowTitle(), QString("Converting Thumbnails and Generating HTML"));
  QCOMPARE(progress->ProgressBar()->maximum(), 4);
  QVERIFY(f.WaitForBuilds());
  QVERIFY(f.m_pView->Progress() == nullptr);
  // The bar ends at N of N + 2; the dialog is gone.
  QVERIFY(WaitFor([&] { return progress.isNull(); }));
  std::string page = ReadFile(f.dir() + "thumbs/gallery.html");
  QVERIFY(page.find("a_th.jpg") != std::string::npos);
  QVERIFY(page.find("sub/b_th.jpg") != std::string::npos);
  QVERIFY(page.find("Bee") != std::string::npos);
  QVERIFY(f.m_opened.empty());
}

void BuildTest::viewOpensFirstPage() {
  BuildFixture f({"a.jpg"});
  f.Start(kIdView);
  QCOMPARE(f.m_pView->Progress()->windowTitle(),
           QString("Converting Thumbnails and Generating HTML for Viewing"));
  QVERIFY(WaitFor([&] { return f.m_finished.count() == 1 && !f.m_opened.empty(); }));
  QCOMPARE(f.m_opened.size(), size_t(1));
  QCOMPARE(f.m_opened[0], f.dir() + "thumbs/gallery.html");
}

// The order in which a person freezes the program: the worker's question is already queued when the
// click on Cancel is handled, so the click comes before the box. Cancel must return at once; the
// question is then not asked (No), and the dialog closes when the worker has ended.
void BuildTest::cancelAfterQuestionQueuedDoesNotFreeze() {
  BuildFixture f({"a.jpg", "b.jpg", "c.jpg"});
  MakeJpeg(f.dir() + "thumbs/a_th.jpg", 4, 4);
  int nBoxes = 0;
  f.CloseEveryModal(&nBoxes);
  f.Start();
  QPointer<CProgressDialog> progress = f.m_pView->Progress();
  QVERIFY(WaitWithoutEvents([&] { return progress->MessagesPosted() >= 1; }));
  {
    Watchdog watchdog("Cancel pressed while the worker's question was queued");
    progress->findChild<QPushButton*>("cancel")->click();
  }
  QVERIFY(f.WaitForBuilds());
  QCOMPARE(nBoxes, 0);
  QVERIFY(!FileExists(f.dir() + "thumbs/gallery.html"));
  QVERIFY(!FileExists(f.dir() + "thumbs/b_th.jpg"));
  QCOMPARE(test::ImageSize(f.dir() + "thumbs/a_th.jpg"), std::make_pair(4, 4));
  QVERIFY(f.ButtonEnabled(0, kIdGenerate));
}

// The same with an error queued: a thumbnail folder that cannot be made. The problem still reaches
// the person, in the one box at the end.
void BuildTest::cancelAfterErrorQueuedDoesNotFreeze() {
  BuildFixture f(Photos(6));
  WriteFile(f.dir() + "thumbs", "a file where the thumbnail folder should be");
  f.Start();
  QPointer<CProgressDialog> progress = f.m_pView->Progress();
  QVERIFY(WaitWithoutEvents([&] { return progress->MessagesPosted() >= 1; }));
  {
    Watchdog watchdog("Cancel pressed while the worker's error was queued");
    progress->findChild<QPushButton*>("cancel")->click();
  }
  QString text;
  QString details;
  AnswerNextModal("OK", nullptr, &text, nullptr, &details);
  QVERIFY(f.WaitForBuilds());
  QVERIFY(WaitFor([&] { return !text.isEmpty(); }));
  // Errors no longer hold the worker, so it may have finished before the click.
  QVERIFY2(text.startsWith("The build was stopped after") || text.startsWith("The gallery could not be written"),
           qPrintable(text));
  QVERIFY2(details.contains(QString::fromStdString("Cannot write file " + f.dir() + "thumbs/p0_th.jpg")),
           qPrintable(details));
  QVERIFY(f.ButtonEnabled(0, kIdGenerate));
}

void BuildTest::cancelAtOnceWritesNoPage() {
  BuildFixture f(Photos(8));
  f.Start();
  f.m_pView->Progress()->findChild<QPushButton*>("cancel")->click();
  // Cancel asks; the dialog goes when the worker has finished its image.
  QVERIFY(f.WaitForBuilds());
  QVERIFY(f.m_pView->Progress() == nullptr);
  QVERIFY(!FileExists(f.dir() + "thumbs/gallery.html"));
  QVERIFY(f.ButtonEnabled(0, kIdGenerate));
}

void BuildTest::overwriteQuestionIsTheWarningBox() {
  BuildFixture f({"a.jpg", "b.jpg"});
  MakeJpeg(f.dir() + "thumbs/a_th.jpg", 4, 4);
  MakeJpeg(f.dir() + "thumbs/b_th.jpg", 4, 4);
  QString caption;
  QString text;
  bool bPlain = false;
  AnswerNextModal("yesToAll", &caption, &text, &bPlain);
  QVERIFY(f.Build());
  QCOMPARE(caption, QString("Warning"));
  // Thumbnails no build of this gallery wrote: the box says so.
  QCOMPARE(text, QString::fromStdString("Overwrite " + f.dir() +
                                        "thumbs/a_th.jpg? This gallery did not write it."));
  QVERIFY(bPlain);
  // Yes To All: the second thumbnail is replaced without a question.
  QCOMPARE(test::ImageSize(f.dir() + "thumbs/a_th.jpg").first, 64);
  QCOMPARE(test::ImageSize(f.dir() + "thumbs/b_th.jpg").first, 64);
}

// Preferences > Existing thumbnails > Remake only those whose photo changed: Generate asks nothing,
// keeps a's current thumbnail and remakes b's, whose photo changed since.
void BuildTest::remakeChangedOnlyAsksNothing() {
  BuildFixture f({"a.jpg", "b.jpg"});
  QVERIFY(f.Build());
  const std::string kept = ReadFile(f.dir() + "thumbs/a_th.jpg");
  MakeJpeg(f.dir() + "b.jpg", 300, 100);
  ProgramSettings settings;
  settings.m_existing = ExistingThumbnails::kRemakeChanged;
  settings.Save();
  int nBoxes = 0;
  f.CloseEveryModal(&nBoxes);
  QSignalSpy written(f.m_pView, &CFolioweaveView::GalleryWritten);
  QVERIFY(f.Build());
  QCOMPARE(nBoxes, 0);
  QCOMPARE(ReadFile(f.dir() + "thumbs/a_th.jpg"), kept);
  QCOMPARE(test::ImageSize(f.dir() + "thumbs/b_th.jpg"), std::make_pair(64, 21));
  QCOMPARE(written.count(), 1);
  QCOMPARE(written[0][0].toString(), QString::fromStdString(f.dir() + "thumbs/"));
  QCOMPARE(written[0][1].toString(), QString::fromStdString(f.dir() + "thumbs/gallery.html"));
}

void BuildTest::generateOpensTheFolderWhenChosen_data() {
  QTest::addColumn<bool>("bChosen");
  QTest::addColumn<bool>("bView");
  QTest::addColumn<QStringList>("opened");
  QTest::newRow("not chosen") << false << false << QStringList();
  QTest::newRow("chosen") << true << false << QStringList{"thumbs/"};
  // View opens its page, and only that.
  QTest::newRow("chosen, View") << true << true << QStringList{"thumbs/gallery.html"};
}

void BuildTest::generateOpensTheFolderWhenChosen() {
  QFETCH(bool, bChosen);
  QFETCH(bool, bView);
  QFETCH(QStringList, opened);
  ProgramSettings settings;
  settings.m_bOpenFolder = bChosen;
  settings.Save();
  BuildFixture f({"a.jpg"});
  QVERIFY(f.Build(bView ? kIdView : kIdGenerate));
  // View's page comes through a queued call.
  QVERIFY(WaitFor([&] { return f.m_opened.size() == static_cast<size_t>(opened.size()); }));
  for (qsizetype i = 0; i < opened.size(); ++i)
    QCOMPARE(QString::fromStdString(f.m_opened[i]), QString::fromStdString(f.dir()) + opened[i]);
}

void BuildTest::undecodableImageShowsErrorAndBuildGoesOn() {
  BuildFixture f({"a.jpg"});
  // A name that looks like markup is shown as it is.
  WriteFile(f.dir() + "broken<b>.jpg", "not a picture");
  f.m_doc.m_images.insert(f.m_doc.m_images.begin(), {"broken<b>.jpg", "", ""});
  f.m_pView->OnInitialUpdate();
  QString caption;
  QString text;
  QString details;
  bool bPlain = false;
  AnswerNextModal("OK", &caption, &text, &bPlain, &details);
  f.Start();
  QVERIFY(WaitFor([&] { return f.m_finished.count() == 1 && !text.isEmpty(); }));
  QCOMPARE(text, QString("The gallery was built with 1 problem."));
  QCOMPARE(details, QString::fromStdString("Cannot open image file " + f.dir() + "broken<b>.jpg\n"));
  QVERIFY(bPlain);
  QVERIFY(FileExists(f.dir() + "thumbs/gallery.html"));
  QVERIFY(FileExists(f.dir() + "thumbs/a_th.jpg"));
}

void BuildTest::missingImagesLeftOutAndKept() {
  BuildFixture f({"a.jpg", "b.jpg", "c.jpg"});
  std::remove((f.dir() + "b.jpg").c_str());
  QString text;
  QString details;
  AnswerNextModal("OK", nullptr, &text, nullptr, &details);
  f.Start();
  QCOMPARE(f.m_pView->Progress()->ProgressBar()->maximum(), 3 + 2);
  QVERIFY(WaitFor([&] { return f.m_finished.count() == 1 && !text.isEmpty(); }));
  QCOMPARE(text, QString("The gallery was built with 1 problem."));
  QCOMPARE(details, QString::fromStdString(
                        "1 photo was not found and is left out of the gallery: " + f.dir() + "b.jpg\n"));
  QCOMPARE(f.Rows(), (QStringList{"a.jpg|", "b.jpg|", "c.jpg|"}));
  QCOMPARE(f.m_doc.m_images.size(), size_t(3));
  QVERIFY(!f.m_doc.IsModified());
  QVERIFY(FileExists(f.dir() + "thumbs/c_th.jpg"));
}

void BuildTest::editsDuringBuildAreKept() {
  BuildFixture f({"a.jpg", "b.jpg"});
  MakeJpeg(f.dir() + "thumbs/a_th.jpg", 4, 4);
  bool bSheetOff = false;
  bool bKeptForTheBuild = false;
  // The build waits on the question; meanwhile an edit reaches the working list (as an acquired scan
  // would) and Apply is tried: the document stays as the build reads it.
  f.OnWarning([&](QWidget* modal) {
    auto* page = f.m_pView->ThumbPage();
    bSheetOff = !page->Control(kIdCaption)->isEnabledTo(nullptr) || !page->Control(kIdAdd)->isEnabled();
    f.m_pView->WorkList().pop_back();
    f.m_pView->RefreshImageList();
    f.m_pView->MarkModified();
    bSheetOff = bSheetOff && !f.ButtonEnabled(0, kIdApply);
    f.m_pView->ApplyChanges();
    bKeptForTheBuild = f.m_doc.m_images.size() == 2;
    modal->findChild<QPushButton*>("no")->click();
  });
  QVERIFY(f.Build());
  QVERIFY(bSheetOff);
  QVERIFY(bKeptForTheBuild);
  // The edit is still there, pending, and can be applied now.
  QCOMPARE(f.Rows(), QStringList{"a.jpg|"});
  QVERIFY(f.m_pView->IsSheetModified());
  QVERIFY(f.ButtonEnabled(0, kIdApply));
  QVERIFY(f.m_pView->ThumbPage()->Control(kIdAdd)->isEnabled());
  f.Click(0, kIdApply);
  QCOMPARE(f.m_doc.m_images.size(), size_t(1));
}

// Generate after an Apply: the Apply can still be taken back, and the caption typed before it.
void BuildTest::undoHistoryOutlastsABuild() {
  BuildFixture f({"a.jpg", "b.jpg"});
  f.m_pView->OnInitialUpdate();
  CThumbPage& page = *f.m_pView->ThumbPage();
  f.SelectRows({0});
  page.CaptionField()->setPlainText(QStringLiteral("Harbour"));
  f.Click(0, kIdApply);
  QCOMPARE(page.Edits().Stack().count(), 2);  // the caption, then the Apply
  QVERIFY(f.Build());
  QCOMPARE(page.Edits().Stack().count(), 2);
  QVERIFY(page.Edits().Stack().canUndo());
  page.Edits().Undo();  // the Apply
  QCOMPARE(f.m_doc.m_images[0].m_strCaption, std::string());
  page.Edits().Undo();  // the caption
  QCOMPARE(f.m_pView->WorkList()[0].m_strCaption, std::string());
  QVERIFY(!page.Edits().Stack().canUndo());
  page.Edits().Redo();
  page.Edits().Redo();
  QCOMPARE(f.m_doc.m_images[0].m_strCaption, std::string("Harbour"));
}

// A thumbnail folder that cannot be written: one box at the end with the count and the files, not
// one box per file.
void BuildTest::problemsCollectedInOneBox() {
  BuildFixture f(Photos(26));
  WriteFile(f.dir() + "thumbs", "a file where the thumbnail folder should be");
  int nBoxes = 0;
  QString text;
  QString details;
  f.OnModal([&](QWidget* modal) {
    auto* box = qobject_cast<QMessageBox*>(modal);
    if (!box) return false;
    ++nBoxes;
    text = box->text();
    details = box->informativeText() + "\n" + box->detailedText();
    box->accept();
    return false;
  });
  QSignalSpy written(f.m_pView, &CFolioweaveView::GalleryWritten);
  f.Start();
  QPointer<CProgressDialog> progress = f.m_pView->Progress();
  QVERIFY(WaitFor([&] { return f.m_finished.count() == 1 && nBoxes > 0; }));
  QVERIFY(WaitFor([&] { return progress.isNull(); }));
  QCOMPARE(nBoxes, 1);
  // No page was written, so the window says of none that it was.
  QCOMPARE(written.count(), 0);
  // 26 thumbnails and the page.
  QCOMPARE(text, QString("The gallery could not be written: 27 problems."));
  QVERIFY(details.contains("... and 17 more."));
  for (int i = 0; i < 26; ++i) {
    QString line = QString::fromStdString("Cannot write file " + f.dir() + "thumbs/p" + std::to_string(i) +
                                          "_th.jpg: Not a directory");
    QVERIFY2(details.contains(line), qPrintable(line));
  }
  QVERIFY(details.contains(QString::fromStdString("Cannot write file " + f.dir() + "thumbs/gallery.html")));
}

// Stop at the first problem: the build ends after the image that failed, and writes no page.
void BuildTest::stopAtFirstProblem() {
  BuildFixture f(Photos(8));
  WriteFile(f.dir() + "p3.jpg", "not a picture");
  QString text;
  QString details;
  AnswerNextModal("OK", nullptr, &text, nullptr, &details);
  // Ticked in an earlier build; the choice is kept.
  QSettings().setValue("Build/StopAtFirstProblem", true);
  f.Start();
  QVERIFY(f.m_pView->Progress()->findChild<QCheckBox*>("stopAtFirst")->isChecked());
  QVERIFY(WaitFor([&] { return f.m_finished.count() == 1 && !text.isEmpty(); }));
  QCOMPARE(text, QString("The build was stopped after 1 problem; no page was written."));
  QCOMPARE(details, QString::fromStdString("Cannot open image file " + f.dir() + "p3.jpg\n"));
  QVERIFY(!FileExists(f.dir() + "thumbs/gallery.html"));
  QVERIFY(FileExists(f.dir() + "thumbs/p2_th.jpg"));
  QVERIFY(!FileExists(f.dir() + "thumbs/p7_th.jpg"));
}

// Enter on the overwrite question answers as Escape does: No, the file is kept.
void BuildTest::keyOnOverwriteQuestionKeeps_data() {
  QTest::addColumn<int>("key");
  QTest::newRow("Enter presses No") << int(Qt::Key_Return);
  QTest::newRow("Escape closes the box, which answers No") << int(Qt::Key_Escape);
}

void BuildTest::keyOnOverwriteQuestionKeeps() {
  QFETCH(int, key);
  BuildFixture f({"a.jpg"});
  MakeJpeg(f.dir() + "thumbs/a_th.jpg", 4, 4);
  bool bAsked = false;
  f.OnWarning([&](QWidget* modal) {
    bAsked = true;
    QTest::keyClick(modal, static_cast<Qt::Key>(key));
  });
  QVERIFY(f.Build());
  QVERIFY(bAsked);
  QCOMPARE(test::ImageSize(f.dir() + "thumbs/a_th.jpg"), std::make_pair(4, 4));
  QVERIFY(FileExists(f.dir() + "thumbs/gallery.html"));
}

QTEST_MAIN(BuildTest)
#include "build_test.moc"
