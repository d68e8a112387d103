// The Acquire command: the "Acquired Image" dialog's fields and rules, and a whole acquisition in the
// program with the real scanner manager over SANE's `test` backend (enabled through a private SANE
// configuration): Acquire, the source's window, Scan, the dialog, the JPEG and the working list.
// With FOLIOWEAVE_SCREENSHOT_DIR set the windows are saved as they are seen.
#include <dlfcn.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QSlider>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <cstdlib>

#include "app/folioweave_app.h"
#include "app/main_frame.h"
#include "base/file_system.h"
#include "image/image_file.h"
#include "pipeline_fixtures.h"
#include "test_support.h"
#include "ui/acquired_image_dialog.h"
#include "ui/drag_list_ctrl.h"
#include "ui/folioweave_view.h"
#include "ui/thumb_page.h"
#include "ui_test_support.h"

using namespace fw;
using namespace fw::test;

namespace {

// Does nothing unless the directory variable is set. It grabs w->window(), so a child widget also
// gives its whole window: "/tmp/shots" and "acquire_main_window" make
// "/tmp/shots/acquire_main_window.png".
void Screenshot(QWidget* w, const char* name) {
  const QByteArray dir = qgetenv("FOLIOWEAVE_SCREENSHOT_DIR");
  if (!dir.isEmpty()) w->window()->grab().save(QString("%1/%2.png").arg(QString::fromUtf8(dir), name));
}

// Finds the first visible top-level widget of type T, with the given object name if there is one.
// Hidden windows are passed over, so null means either not shown yet or already gone; callers poll
// it for both.
template <class T>
T* VisibleTopLevel(const char* objectName = nullptr) {
  for (QWidget* w : QApplication::topLevelWidgets()) {
    auto* t = qobject_cast<T*>(w);
    if (t && t->isVisible() && (!objectName || w->objectName() == objectName)) return t;
  }
  return nullptr;
}

}  // namespace

class AcquireTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase();
  // Qt Test runs this before each test function and each data row, so settings stored by one do
  // not reach the next.
  void init() { QSettings().clear(); }
  void dialogStartsWithTheImage();
  void sizeKeepsTheRatio_data();
  void sizeKeepsTheRatio();
  void okTakesTheFields();
  void okRefusesAnEmptySize();
  void okRefusesWhatCannotBeWritten_data();
  void okRefusesWhatCannotBeWritten();
  void acquireWritesTheScanIntoTheList();
  void withoutManagerAcquireIsGreyed();

 private:
  // A member, because the directory is deleted with the object and SANE needs it for as long as
  // the tests run.
  QTemporaryDir m_sane;
};

void AcquireTest::initTestCase() {
  // SANE reads its configuration directory once per process.
  QVERIFY(m_sane.isValid());
  // The only backend named here is test, so SANE does not go looking for real scanners on the
  // machine.
  WriteFile(m_sane.path().toStdString() + "/dll.conf", "test\n");
  WriteFile(m_sane.path().toStdString() + "/test.conf",
            "number_of_devices 2\nmode Gray\ndepth 8\nresolution 50.0\n");
  // Must be set before anything in the process initialises SANE, and after both files are in
  // place.
  qputenv("SANE_CONFIG_DIR", m_sane.path().toUtf8());
  // The test backend loses a buffer now and then; kept loaded so that the suppression can name it.
  ::dlopen(SANE_BACKEND_DIR "/libsane-test.so.1", RTLD_NOW | RTLD_NODELETE);
}

void AcquireTest::dialogStartsWithTheImage() {
  AcquiredImageForm form(1200, 900, "/photos/img3.jpg");
  CAcquiredImageDialog dialog(form);
  QCOMPARE(dialog.windowTitle(), QString("Acquired Image"));
  QCOMPARE(dialog.FileNameField()->text(), QString("/photos/img3.jpg"));
  QCOMPARE(dialog.WidthField()->text(), QString("1200"));
  QCOMPARE(dialog.HeightField()->text(), QString("900"));
  QSlider* quality = dialog.QualitySlider();
  QCOMPARE(quality->value(), 80);
  QCOMPARE(quality->minimum(), 0);
  QCOMPARE(quality->maximum(), 100);
  QCOMPARE(quality->tickInterval(), 10);
  QCOMPARE(quality->singleStep(), 1);
  QCOMPARE(quality->pageStep(), 10);
}

// The image is 1200 x 900, so width to height is 4 to 3, and typing in one field must recompute
// the other.
void AcquireTest::sizeKeepsTheRatio_data() {
  QTest::addColumn<QString>("width");   // typed into Width first, unless empty
  QTest::addColumn<QString>("height");  // then typed into Height, unless empty
  QTest::addColumn<QString>("widthShown");
  QTest::addColumn<QString>("heightShown");
  QTest::newRow("width 600 gives height 450") << "600"
                                              << ""
                                              << "600"
                                              << "450";
  // 600 first gives 450; then 100 in Height gives 100 x 1200 / 900 = 133.3, shown as 133. The
  // field edited last decides.
  QTest::newRow("then height 100 gives width 133") << "600"
                                                   << "100"
                                                   << "133"
                                                   << "100";
  // Width 1 leaves almost no ratio in the fields. Height 900 must still give 1200, which works
  // only if the ratio comes from the acquired size and not from the numbers on show.
  QTest::newRow("the ratio stays the acquired one") << "1"
                                                    << "900"
                                                    << "1200"
                                                    << "900";
}

void AcquireTest::sizeKeepsTheRatio() {
  QFETCH(QString, width);
  QFETCH(QString, height);
  AcquiredImageForm form(1200, 900, "img0.jpg");
  CAcquiredImageDialog dialog(form);
  dialog.show();
  if (!width.isEmpty()) {
    dialog.WidthField()->selectAll();
    QTest::keyClicks(dialog.WidthField(), width);
  }
  if (!height.isEmpty()) {
    dialog.HeightField()->selectAll();
    QTest::keyClicks(dialog.HeightField(), height);
  }
  QTEST(dialog.WidthField()->text(), "widthShown");
  QTEST(dialog.HeightField()->text(), "heightShown");
}

void AcquireTest::okTakesTheFields() {
  AcquiredImageForm form(1200, 900, "img0.jpg");
  CAcquiredImageDialog dialog(form);
  dialog.show();
  dialog.WidthField()->clear();  // clearing Width sets Height to 0
  QCOMPARE(dialog.HeightField()->text(), QString("0"));
  QTest::keyClicks(dialog.WidthField(), "x12");  // digits only
  QCOMPARE(dialog.WidthField()->text(), QString("12"));
  QTemporaryDir elsewhere;
  const QString name = elsewhere.path() + "/scan.jpg";
  dialog.FileNameField()->setText(name);
  dialog.QualitySlider()->setValue(0);
  dialog.accept();
  QCOMPARE(dialog.result(), int(QDialog::Accepted));
  QCOMPARE(form.m_strFileName, name.toStdString());
  QCOMPARE(form.m_nWidth, 12);
  QCOMPARE(form.m_nHeight, 9);
  QCOMPARE(form.m_nQuality, 0);
}

void AcquireTest::okRefusesAnEmptySize() {
  AcquiredImageForm form(1200, 900, "img0.jpg");
  CAcquiredImageDialog dialog(form);
  dialog.show();
  dialog.HeightField()->clear();
  QString text;
  AnswerNextModal("OK", nullptr, &text);
  dialog.accept();
  QCOMPARE(text, QString("Please enter an integer."));
  QVERIFY(dialog.isVisible());
  QCOMPARE(form.m_nWidth, 1200);
}

void AcquireTest::okRefusesWhatCannotBeWritten_data() {
  QTest::addColumn<QString>("width");
  QTest::addColumn<QString>("fileName");  // "DIR" stands for an existing folder
  QTest::addColumn<QString>("said");
  QTest::addColumn<QString>("focus");
  QTest::newRow("width 0") << "0"
                           << "DIR/scan.jpg"
                           << "Width must be 1 to 65500 pixels."
                           << "width";
  QTest::newRow("width past JPEG") << "70000"
                                   << "DIR/scan.jpg"
                                   << "Width must be 1 to 65500 pixels."
                                   << "width";
  QTest::newRow("no such folder") << "100"
                                  << "DIR/gone/scan.jpg"
                                  << "The folder DIR/gone/ does not exist."
                                  << "fileName";
  QTest::newRow("no name") << "100"
                           << "DIR/"
                           << "Give the image a file name."
                           << "fileName";
}

// Values that cannot make a file are said while the dialog is still open, with the focus on the field.
void AcquireTest::okRefusesWhatCannotBeWritten() {
  QFETCH(QString, width);
  QFETCH(QString, fileName);
  QFETCH(QString, said);
  QFETCH(QString, focus);
  QTemporaryDir dir;
  AcquiredImageForm form(1200, 900, "img0.jpg");
  CAcquiredImageDialog dialog(form);
  dialog.show();
  dialog.WidthField()->setText(width);
  dialog.FileNameField()->setText(QString(fileName).replace("DIR", dir.path()));
  QString text;
  AnswerNextModal("OK", nullptr, &text);
  dialog.accept();
  QCOMPARE(text, QString(said).replace("DIR", dir.path()));
  QVERIFY(dialog.isVisible());
  QCOMPARE(dialog.focusWidget()->objectName(), focus);
  QCOMPARE(form.m_nWidth, 1200);
  QCOMPARE(form.m_strFileName, std::string("img0.jpg"));
}

void AcquireTest::acquireWritesTheScanIntoTheList() {
  qputenv("FOLIOWEAVE_TWAIN_DSM", SANE_MANAGER_PATH);
  QTemporaryDir tmp;
  const std::string dir = tmp.path().toStdString() + "/";
  CFolioweaveDoc doc;
  doc.m_strImageDir = dir;
  doc.m_strThumbDir = dir + "thumbs/";
  MakeJpeg(dir + "img0.jpg", 20, 20);
  doc.m_images.push_back({"img0.jpg", "", ""});
  std::string err;
  QVERIFY(doc.OnSaveDocument(dir + "gallery.fwd", &err));

  CFolioweaveApp app;
  QVERIFY(app.InitInstance({"folioweave", QString::fromStdString(dir + "gallery.fwd")}));
  CMainFrame* frame = app.MainFrame();
  QAction* acquire = frame->Action(kCmdAcquire);
  // The probe runs in the background once the window is up, and finds test:0.
  QTRY_VERIFY_WITH_TIMEOUT(acquire->isEnabled(), 30000);
  QVERIFY(frame->Action(kCmdSelectSource)->isEnabled());

  acquire->trigger();
  QWidget* source = nullptr;
  QTRY_VERIFY((source = VisibleTopLevel<QWidget>("SourceWindow")) != nullptr);
  source->findChild<QComboBox*>("mode")->setCurrentText("Color");
  source->findChild<QSpinBox*>("resolution")->setValue(50);
  Screenshot(source, "acquire_source_window");

  // The dialog is modal inside the transfer: fill it from its own loop.
  bool answered = false;
  QTimer answer;
  connect(&answer, &QTimer::timeout, [&] {
    auto* dialog = qobject_cast<CAcquiredImageDialog*>(QApplication::activeModalWidget());
    if (!dialog || answered) return;
    answered = true;
    QCOMPARE(dialog->FileNameField()->text(), QString::fromStdString(dir + "img1.jpg"));
    QCOMPARE(dialog->WidthField()->text(), QString("157"));  // 80 x 100 mm at 50 dpi
    QCOMPARE(dialog->HeightField()->text(), QString("196"));
    dialog->WidthField()->selectAll();
    QTest::keyClicks(dialog->WidthField(), "100");
    Screenshot(dialog, "acquired_image_dialog");
    dialog->accept();
  });
  answer.start(20);
  source->findChild<QPushButton*>("scan")->click();
  QTRY_VERIFY_WITH_TIMEOUT(answered, 30000);
  answer.stop();

  QTRY_VERIFY(PathExists(dir + "img1.jpg"));
  const auto size = test::ImageSize(dir + "img1.jpg");
  QCOMPARE(size.first, 100);
  QCOMPARE(size.second, 124);  // 100 x 196 / 157, truncated
  CFolioweaveView* view = app.View();
  QCOMPARE(int(view->WorkList().size()), 2);
  QCOMPARE(view->WorkList()[1].m_strPath, std::string("img1.jpg"));
  QCOMPARE(view->ThumbPage()->List()->topLevelItemCount(), 2);
  QVERIFY(view->IsSheetModified());
  QVERIFY(!app.Twain().IsManagerOpen());  // the session ended with the transfer
  QTRY_VERIFY(!VisibleTopLevel<QWidget>("SourceWindow"));
  Screenshot(frame, "acquire_main_window");
  qunsetenv("FOLIOWEAVE_TWAIN_DSM");
  AnswerNextModal("No");  // do not save
  frame->close();
}

void AcquireTest::withoutManagerAcquireIsGreyed() {
  // No library can be loaded from this path, so the probe finds no manager. Acquire must be off
  // while Select Source stays enabled.
  qputenv("FOLIOWEAVE_TWAIN_DSM", "/nonexistent/libfolioweave_sane_manager.so");
  CFolioweaveApp app;
  QVERIFY(app.InitInstance({"folioweave"}));
  QVERIFY(!app.MainFrame()->Action(kCmdAcquire)->isEnabled());
  QVERIFY(app.MainFrame()->Action(kCmdSelectSource)->isEnabled());
  app.MainFrame()->Action(kCmdSelectSource)->trigger();  // inert and silent
  QVERIFY(!QApplication::activeModalWidget());
  qunsetenv("FOLIOWEAVE_TWAIN_DSM");
  app.MainFrame()->close();
}

// The class is defined in this source file, so its generated moc code has to be included after it
// for the signals and slots to link.
QTEST_MAIN(AcquireTest)
#include "acquire_test.moc"
