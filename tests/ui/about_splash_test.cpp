// The About box with its figures, and the splash screen: shown only when enabled and for 1.5 s,
// and dismissed by a key or mouse press that goes no further.
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include "app/folioweave_app.h"
#include "app/main_frame.h"
#include "base/system_resources.h"
#include "base/version.h"
#include "document/folioweave_doc.h"
#include "ui/about_dialog.h"
#include "ui/hyperlink_static.h"
#include "ui/splash_window.h"

using namespace fw;

namespace {

// Offers every event to the splash first, as the application does.
class SplashFilter : public QObject {
 public:
  // Returning true makes Qt drop the event, so a press taken by the splash does not reach the
  // widget it was meant for.
  bool eventFilter(QObject* watched, QEvent* event) override {
    return SplashFilterMessage(watched, event) || QObject::eventFilter(watched, event);
  }
};

}  // namespace

// Qt Test runs each private slot as a test; one named like another with _data added supplies its
// rows, and init and cleanup run around each row.
class AboutSplashTest : public QObject {
  Q_OBJECT

 private slots:
  void init() { QSettings().clear(); }
  // The splash and its enabled flag are global, so both are put back for the next test.
  void cleanup() {
    HideSplash();
    EnableSplash(false);
    // Objects released with deleteLater wait for an event loop; this deletes them now, before the
    // next test starts.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
  void freeKb_data();
  void freeKb();
  void memAvailable_data();
  void memAvailable();
  void figures_data();
  void figures();
  void liveFigures();
  void aboutBoxLines();
  void splashNotShownUnlessEnabled();
  void splashPictureAndWindow();
  void splashGoesAfterItsTime();
  void keyPressDismissesAndGoesNoFurther();
  void shortcutDoesNotRun();
  void mousePressDismissesAndGoesNoFurther();
  void startupShowsSplashOnlyWithoutProject();
};

void AboutSplashTest::freeKb_data() {
  QTest::addColumn<quint64>("nBlocks");
  QTest::addColumn<quint64>("nBlockSize");
  QTest::addColumn<quint64>("nKb");
  // 3 x 512 is 1536 bytes, or 1.5 KB, and the half is dropped.
  QTest::newRow("rounded down") << quint64(3) << quint64(512) << quint64(1);
  QTest::newRow("4 KB blocks") << quint64(1000) << quint64(4096) << quint64(4000);
  // 20,000,000,000 KB does not fit in 32 bits, so a result narrowed on the way would show.
  QTest::newRow("more than 4 GB free: the full figure")
      << quint64(5000000000ULL) << quint64(4096) << quint64(20000000000ULL);
  // 2^50 blocks of 2^16 bytes are 2^66 bytes, too many for 64 bits, yet only 2^56 KB. Multiplying
  // first in 64 bits would lose the figure.
  QTest::newRow("past 64 bits of bytes, exact in KB")
      << quint64(1ULL << 50) << quint64(65536) << quint64(1ULL << 56);
  // About 2^64 blocks of 2^20 bytes are some 2^74 KB, so the result stops at the largest value
  // instead of wrapping.
  QTest::newRow("past 64 bits of KB: saturates")
      << quint64(UINT64_MAX) << quint64(1ULL << 20) << quint64(UINT64_MAX);
  QTest::newRow("nothing free") << quint64(0) << quint64(4096) << quint64(0);
}

void AboutSplashTest::freeKb() {
  QFETCH(quint64, nBlocks);
  QFETCH(quint64, nBlockSize);
  QFETCH(quint64, nKb);
  // QCOMPARE wants the same type on both sides, and uint64_t and quint64 can be different types of
  // equal size.
  QCOMPARE(quint64(FreeKb(nBlocks, nBlockSize)), nKb);
}

void AboutSplashTest::memAvailable_data() {
  QTest::addColumn<QString>("meminfo");
  QTest::addColumn<qint64>("nKb");  // -1: none
  QTest::newRow("usual") << "MemTotal:       24000000 kB\nMemFree:  100 kB\nMemAvailable:   16777216 kB\n"
                         << qint64(16777216);
  QTest::newRow("last line without newline") << "MemFree: 1 kB\nMemAvailable: 42 kB" << qint64(42);
  QTest::newRow("old kernel without it") << "MemTotal: 10 kB\nMemFree: 5 kB\n" << qint64(-1);
  QTest::newRow("no number") << "MemAvailable: kB\n" << qint64(-1);
  // 24 digits exceed what 64 bits hold; such a line counts as having no figure, not as a wrapped
  // one.
  QTest::newRow("absurdly long number") << "MemAvailable: 999999999999999999999999 kB\n" << qint64(-1);
}

void AboutSplashTest::memAvailable() {
  QFETCH(QString, meminfo);
  QFETCH(qint64, nKb);
  std::optional<uint64_t> got = ParseMemAvailableKb(meminfo.toStdString());
  // A row with -1 expects no value at all, so the number is compared only when there is one.
  QCOMPARE(got.has_value(), nKb >= 0);
  if (got) QCOMPARE(qint64(*got), nKb);
}

void AboutSplashTest::figures_data() {
  QTest::addColumn<QString>("memory");
  QTest::addColumn<QString>("disk");
  QTest::addColumn<QString>("expectedMemory");
  QTest::addColumn<QString>("expectedDisk");
  QTest::newRow("read") << "65536"
                        << "20000000000:/home"
                        << "65536 KB"
                        << "20000000000 KB Free on /home";
  QTest::newRow("unreadable") << ""
                              << ""
                              << "Unavailable"
                              << "Unavailable";
}

void AboutSplashTest::figures() {
  QFETCH(QString, memory);
  QFETCH(QString, disk);
  QFETCH(QString, expectedMemory);
  QFETCH(QString, expectedDisk);
  std::optional<uint64_t> kb;
  if (!memory.isEmpty()) kb = memory.toULongLong();
  std::optional<DiskSpace> space;
  if (!disk.isEmpty())
    space = DiskSpace{disk.section(':', 0, 0).toULongLong(), disk.section(':', 1).toStdString()};
  QCOMPARE(CAboutDialog::MemoryFigure(kb), expectedMemory);
  QCOMPARE(CAboutDialog::DiskFigure(space), expectedDisk);
}

void AboutSplashTest::liveFigures() {
  // The real figures differ from machine to machine, so only what must hold anywhere is checked.
  std::optional<uint64_t> memory = FreeMemoryKb();
  QVERIFY(memory.has_value());
  QVERIFY(*memory > 0);
  QTemporaryDir dir;
  std::optional<DiskSpace> space = FreeDiskSpace(dir.path().toStdString());
  QVERIFY(space.has_value());
  QVERIFY(space->m_strMountPoint.starts_with("/"));
  // The mount point holds the directory.
  QVERIFY(QDir(dir.path()).canonicalPath().startsWith(QString::fromStdString(space->m_strMountPoint)));
  // If the call gave no value, the empty DiskSpace would make this a failed comparison instead of
  // an access to a missing value.
  QCOMPARE(FreeDiskSpace("/").value_or(DiskSpace{}).m_strMountPoint, std::string("/"));
  QVERIFY(!FreeDiskSpace("/nonexistent/folioweave").has_value());
}

void AboutSplashTest::aboutBoxLines() {
  CAboutDialog dialog;
  QCOMPARE(dialog.windowTitle(), QString("About Folioweave"));
  QStringList texts;
  for (QLabel* label : dialog.findChildren<QLabel*>()) texts << label->text();
  for (QString line :
       {QString("Folioweave Version ") + kVersion, QString("Free Memory:"), QString("Free Disk Space:")}) {
    QVERIFY2(texts.contains(line), qPrintable(line));
  }
  QStringList boxes;
  for (QGroupBox* box : dialog.findChildren<QGroupBox*>()) boxes << box->title();
  QCOMPARE(boxes, (QStringList{"Quillmoor Labs", "System Resources:"}));
  QCOMPARE(dialog.Link()->text(), QString::fromLatin1(kMakerAddress));
  QCOMPARE(dialog.Link()->toolTip(), QString::fromLatin1(kMakerAddress));
  QVERIFY(dialog.Link()->font().underline());
  QVERIFY(QRegularExpression("^\\d+ KB$").match(dialog.MemoryLabel()->text()).hasMatch());
  QVERIFY2(QRegularExpression("^\\d+ KB Free on /").match(dialog.DiskLabel()->text()).hasMatch(),
           qPrintable(dialog.DiskLabel()->text()));
  QVERIFY(!dialog.findChild<QLabel*>("appIcon")->pixmap().isNull());
}

void AboutSplashTest::splashNotShownUnlessEnabled() {
  QWidget main;
  EnableSplash(false);
  ShowSplash(&main);
  QVERIFY(CurrentSplash() == nullptr);
}

void AboutSplashTest::splashPictureAndWindow() {
  QWidget main;
  EnableSplash(true);
  ShowSplash(&main);
  CSplashWindow* splash = CurrentSplash();
  QVERIFY(splash != nullptr);
  QVERIFY(splash->isVisible());
  QCOMPARE(splash->size(), QSize(520, 316));
  QVERIFY(splash->windowFlags() & Qt::FramelessWindowHint);
  QCOMPARE(splash->parentWidget(), &main);
  // At most one at a time.
  ShowSplash(&main);
  QCOMPARE(CurrentSplash(), splash);
  QImage shot = splash->grab().toImage();
  QCOMPARE(shot.size(), QSize(520, 316));
  QImage art(":/splash.png");
  QCOMPARE(shot.convertToFormat(QImage::Format_RGB32).pixel(260, 300),
           art.convertToFormat(QImage::Format_RGB32).pixel(260, 300));
  // The version line is painted in gold where the picture leaves room for it.
  QCOMPARE(CSplashWindow::VersionLine(), QString("Version ") + kVersion);
  auto goldPixels = [](const QImage& image) {
    int n = 0;
    for (int y = 28; y < 48; ++y) {
      for (int x = 30; x < 200; ++x) {
        QColor c = image.pixelColor(x, y);
        n += c.red() > 200 && c.green() > 170 && c.blue() < 140;
      }
    }
    return n;
  };
  QCOMPARE(goldPixels(art), 0);
  QVERIFY2(goldPixels(shot) > 100, qPrintable(QString::number(goldPixels(shot))));
}

void AboutSplashTest::splashGoesAfterItsTime() {
  QWidget main;
  EnableSplash(true);
  QElapsedTimer timer;
  timer.start();
  ShowSplash(&main);
  QVERIFY(CurrentSplash());
  QVERIFY(QTest::qWaitFor([] { return CurrentSplash() == nullptr; }, 5000));
  QVERIFY2(timer.elapsed() >= CSplashWindow::kShowMs - 50, qPrintable(QString::number(timer.elapsed())));
}

void AboutSplashTest::keyPressDismissesAndGoesNoFurther() {
  SplashFilter filter;
  // Installed on the application, the filter sees an event before the widget it is addressed to.
  qApp->installEventFilter(&filter);
  QLineEdit edit;
  edit.show();
  edit.activateWindow();
  QVERIFY(QTest::qWaitForWindowActive(&edit));
  EnableSplash(true);
  ShowSplash(&edit);
  QVERIFY(CurrentSplash());
  QTest::keyClick(&edit, Qt::Key_A);
  QVERIFY(CurrentSplash() == nullptr);
  // The press that ended the splash must not also type an "a".
  QCOMPARE(edit.text(), QString());
  // Once it is gone, keys reach the field again.
  QTest::keyClick(&edit, Qt::Key_B);
  QCOMPARE(edit.text(), QString("b"));
  qApp->removeEventFilter(&filter);
}

void AboutSplashTest::shortcutDoesNotRun() {
  SplashFilter filter;
  qApp->installEventFilter(&filter);
  QLineEdit edit;
  QAction action(&edit);
  // A key without modifiers: with Ctrl, the Ctrl key's own press is the one that ends the splash.
  action.setShortcut(QKeySequence(Qt::Key_F5));
  // The shortcut works whichever window of the application is active, so the splash cannot block
  // it merely by taking the activation.
  action.setShortcutContext(Qt::ApplicationShortcut);
  edit.addAction(&action);
  int nTriggered = 0;
  connect(&action, &QAction::triggered, [&] { ++nTriggered; });
  edit.show();
  edit.activateWindow();
  edit.setFocus();
  EnableSplash(true);
  ShowSplash(&edit);
  QVERIFY(CurrentSplash());
  QTest::keyClick(&edit, Qt::Key_F5);
  QVERIFY(CurrentSplash() == nullptr);
  QCOMPARE(nTriggered, 0);
  QTest::keyClick(&edit, Qt::Key_F5);
  // Shows that the shortcut does work, so the zero above was due to the splash.
  QCOMPARE(nTriggered, 1);
  qApp->removeEventFilter(&filter);
}

void AboutSplashTest::mousePressDismissesAndGoesNoFurther() {
  SplashFilter filter;
  qApp->installEventFilter(&filter);
  int nClicked = 0;
  QPushButton button("press");
  connect(&button, &QPushButton::clicked, [&] { ++nClicked; });
  button.show();
  EnableSplash(true);
  ShowSplash(&button);
  // The click is a press and a release. The splash takes the press, and a release alone does not
  // count as a click on the button.
  QTest::mouseClick(&button, Qt::LeftButton);
  QVERIFY(CurrentSplash() == nullptr);
  QCOMPARE(nClicked, 0);
  QTest::mouseClick(&button, Qt::LeftButton);
  QCOMPARE(nClicked, 1);
  // A right press dismisses it as well.
  ShowSplash(&button);
  QTest::mouseClick(&button, Qt::RightButton);
  QVERIFY(CurrentSplash() == nullptr);
  qApp->removeEventFilter(&filter);
}

void AboutSplashTest::startupShowsSplashOnlyWithoutProject() {
  QTemporaryDir dir;
  std::string project = dir.path().toStdString() + "/gallery.fwd";
  {
    // A project really saved to disk, so that the first start below has a file to open.
    CFolioweaveDoc doc;
    doc.m_strImageDir = dir.path().toStdString() + "/";
    std::string err;
    QVERIFY2(doc.OnSaveDocument(project, &err), err.c_str());
  }
  {
    CFolioweaveApp app;
    QVERIFY(app.InitInstance({"folioweave", QString::fromStdString(project)}));
    // Each application lives in its own block and is gone before the next starts, so the splash
    // state seen belongs to that start.
    QVERIFY(CurrentSplash() == nullptr);
  }
  {
    CFolioweaveApp app;
    QVERIFY(app.InitInstance({"folioweave"}));
    QVERIFY(CurrentSplash() != nullptr);
    QCOMPARE(CurrentSplash()->parentWidget(), static_cast<QWidget*>(app.MainFrame()));
    // The splash is a child of the main frame, so it is hidden while the application still exists.
    HideSplash();
  }
}

QTEST_MAIN(AboutSplashTest)
#include "about_splash_test.moc"
