// Generate and View from the sheet: the progress dialog, the worker's questions on the UI thread,
// Cancel, and the pages reloaded when the build ends.
#include <QMessageBox>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include "pipeline_fixtures.h"
#include "test_support.h"
#include "ui/progress_dialog.h"
#include "ui/thumb_page.h"
#include "ui_test_support.h"

using namespace fw;
using namespace fw::test;

class BuildTest : public QObject {
  Q_OBJECT

 private slots:
  void generateWritesGallery();
  void viewOpensFirstPage();
  void cancelWhileAskingWritesNoPage();
  void cancelAtOnceWritesNoPage();
  void overwriteQuestionIsTheWarningBox();
  void undecodableImageShowsErrorAndBuildGoesOn();
  void missingImagesLeftOutAndKept();
  void editsDuringBuildAreDiscardedAtItsEnd();
};

void BuildTest::generateWritesGallery() {
  ViewFixture f;
  f.UseGallery({"a.jpg", "sub/b.jpg"});
  f.m_doc.m_images[1].m_strCaption = "Bee";
  f.m_pView->OnInitialUpdate();
  QSignalSpy finished(f.m_pView, &CFolioweaveView::BuildFinished);
  f.Click(0, kIdGenerate);
  QPointer<ProgressDialog> progress = f.m_pView->m_pProgress;
  QVERIFY(progress);
  QVERIFY(progress->isVisible());
  QCOMPARE(progress->windowTitle(), QString("Converting Thumbnails and Generating HTML"));
  QCOMPARE(progress->ProgressBar()->maximum(), 4);
  QVERIFY(WaitFor([&] { return finished.count() == 1; }));
  QVERIFY(f.m_pView->m_pProgress == nullptr);
  // The bar ends at N of N + 2; the dialog is gone.
  QVERIFY(WaitFor([&] { return progress.isNull(); }));
  std::string page = ReadFile(f.dir() + "thumbs/gallery.html");
  QVERIFY(page.find("a_th.jpg") != std::string::npos);
  QVERIFY(page.find("sub/b_th.jpg") != std::string::npos);
  QVERIFY(page.find("Bee") != std::string::npos);
  QVERIFY(f.m_opened.empty());
}

void BuildTest::viewOpensFirstPage() {
  ViewFixture f;
  f.UseGallery({"a.jpg"});
  QSignalSpy finished(f.m_pView, &CFolioweaveView::BuildFinished);
  f.Click(0, kIdView);
  QCOMPARE(f.m_pView->m_pProgress->windowTitle(),
           QString("Converting Thumbnails and Generating HTML for Viewing"));
  QVERIFY(WaitFor([&] { return finished.count() == 1 && !f.m_opened.empty(); }));
  QCOMPARE(f.m_opened.size(), size_t(1));
  QCOMPARE(f.m_opened[0], f.dir() + "thumbs/gallery.html");
}

void BuildTest::cancelWhileAskingWritesNoPage() {
  ViewFixture f;
  f.UseGallery({"a.jpg", "b.jpg", "c.jpg"});
  MakeJpeg(f.dir() + "thumbs/a_th.jpg", 4, 4);
  QSignalSpy finished(f.m_pView, &CFolioweaveView::BuildFinished);
  bool bCancelled = false;
  // While the question is open, the user presses Cancel on the progress dialog, then answers No.
  auto* timer = new QTimer(this);
  connect(timer, &QTimer::timeout, [&] {
    QWidget* modal = QApplication::activeModalWidget();
    if (!modal || modal->windowTitle() != "Warning") return;
    timer->stop();
    f.m_pView->m_pProgress->findChild<QPushButton*>("cancel")->click();
    bCancelled = true;
    modal->findChild<QPushButton*>("no")->click();
  });
  timer->start(10);
  f.Click(0, kIdGenerate);
  QVERIFY(WaitFor([&] { return finished.count() == 1; }));
  QVERIFY(bCancelled);
  QVERIFY(!FileExists(f.dir() + "thumbs/gallery.html"));
  QVERIFY(!FileExists(f.dir() + "thumbs/b_th.jpg"));
  QCOMPARE(ImageSize(f.dir() + "thumbs/a_th.jpg"), std::make_pair(4, 4));
  QVERIFY(f.ButtonEnabled(0, kIdGenerate));
}

void BuildTest::cancelAtOnceWritesNoPage() {
  ViewFixture f;
  std::vector<std::string> photos;
  for (int i = 0; i < 8; ++i) photos.push_back("p" + std::to_string(i) + ".jpg");
  f.UseGallery(photos);
  QSignalSpy finished(f.m_pView, &CFolioweaveView::BuildFinished);
  f.Click(0, kIdGenerate);
  f.m_pView->m_pProgress->findChild<QPushButton*>("cancel")->click();
  QCOMPARE(finished.count(), 1);
  QVERIFY(f.m_pView->m_pProgress == nullptr);
  QVERIFY(!FileExists(f.dir() + "thumbs/gallery.html"));
  QTest::qWait(50);
  QVERIFY(f.ButtonEnabled(0, kIdGenerate));
}

void BuildTest::overwriteQuestionIsTheWarningBox() {
  ViewFixture f;
  f.UseGallery({"a.jpg", "b.jpg"});
  MakeJpeg(f.dir() + "thumbs/a_th.jpg", 4, 4);
  MakeJpeg(f.dir() + "thumbs/b_th.jpg", 4, 4);
  QString caption;
  QString text;
  bool bPlain = false;
  AnswerNextModal("yesToAll", &caption, &text, &bPlain);
  QSignalSpy finished(f.m_pView, &CFolioweaveView::BuildFinished);
  f.Click(0, kIdGenerate);
  QVERIFY(WaitFor([&] { return finished.count() == 1; }));
  QCOMPARE(caption, QString("Warning"));
  QCOMPARE(text, QString::fromStdString("Overwrite " + f.dir() + "thumbs/a_th.jpg?"));
  QVERIFY(bPlain);
  // Yes To All: the second thumbnail is replaced without a question.
  QCOMPARE(ImageSize(f.dir() + "thumbs/a_th.jpg").first, 64);
  QCOMPARE(ImageSize(f.dir() + "thumbs/b_th.jpg").first, 64);
}

void BuildTest::undecodableImageShowsErrorAndBuildGoesOn() {
  ViewFixture f;
  f.UseGallery({"a.jpg"});
  // A name that looks like markup is shown as it is.
  WriteFile(f.dir() + "broken<b>.jpg", "not a picture");
  f.m_doc.m_images.insert(f.m_doc.m_images.begin(), {"broken<b>.jpg", "", ""});
  f.m_pView->OnInitialUpdate();
  QString caption;
  QString text;
  bool bPlain = false;
  AnswerNextModal("OK", &caption, &text, &bPlain);
  QSignalSpy finished(f.m_pView, &CFolioweaveView::BuildFinished);
  f.Click(0, kIdGenerate);
  QVERIFY(WaitFor([&] { return finished.count() == 1; }));
  QCOMPARE(text, QString::fromStdString("Cannot open image file " + f.dir() + "broken<b>.jpg"));
  QVERIFY(bPlain);
  QVERIFY(FileExists(f.dir() + "thumbs/gallery.html"));
  QVERIFY(FileExists(f.dir() + "thumbs/a_th.jpg"));
}

void BuildTest::missingImagesLeftOutAndKept() {
  ViewFixture f;
  f.UseGallery({"a.jpg", "b.jpg", "c.jpg"});
  std::remove((f.dir() + "b.jpg").c_str());
  QString text;
  AnswerNextModal("OK", nullptr, &text, nullptr);
  QSignalSpy finished(f.m_pView, &CFolioweaveView::BuildFinished);
  f.Click(0, kIdGenerate);
  QCOMPARE(f.m_pView->m_pProgress->ProgressBar()->maximum(), 3 + 2);
  QVERIFY(WaitFor([&] { return finished.count() == 1; }));
  QCOMPARE(text, QString::fromStdString("1 photo was not found and is left out of the gallery: " + f.dir() +
                                        "b.jpg"));
  QCOMPARE(f.Rows(), (QStringList{"a.jpg|", "b.jpg|", "c.jpg|"}));
  QCOMPARE(f.m_doc.m_images.size(), size_t(3));
  QVERIFY(!f.m_doc.IsModified());
  QVERIFY(FileExists(f.dir() + "thumbs/c_th.jpg"));
}

void BuildTest::editsDuringBuildAreDiscardedAtItsEnd() {
  ViewFixture f;
  f.UseGallery({"a.jpg", "b.jpg"});
  MakeJpeg(f.dir() + "thumbs/a_th.jpg", 4, 4);
  QSignalSpy finished(f.m_pView, &CFolioweaveView::BuildFinished);
  // The build waits on the question; meanwhile the user edits and presses Apply.
  auto* timer = new QTimer(this);
  connect(timer, &QTimer::timeout, [&] {
    QWidget* modal = QApplication::activeModalWidget();
    if (!modal || modal->windowTitle() != "Warning") return;
    timer->stop();
    f.m_pView->MarkModified();
    f.m_pView->m_workList.clear();
    f.m_pView->ApplyChanges();
    QCOMPARE(f.m_doc.m_images.size(), size_t(2));
    modal->findChild<QPushButton*>("no")->click();
  });
  timer->start(10);
  f.Click(0, kIdGenerate);
  QVERIFY(WaitFor([&] { return finished.count() == 1; }));
  QCOMPARE(f.Rows().size(), 2);
  QVERIFY(!f.m_pView->IsSheetModified());
}

QTEST_MAIN(BuildTest)
#include "build_test.moc"
