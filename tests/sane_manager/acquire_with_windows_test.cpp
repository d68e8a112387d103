// The whole acquisition as the desktop program runs it: the session loads the real manager, the
// application's event filter feeds ProcessEvent, the user picks a source in the manager's dialog, sets the
// source's window and presses Scan, and the image goes through the Acquire steps into a JPEG and the list.
// Runs on Qt's offscreen platform; with FOLIOWEAVE_SCREENSHOT_DIR set it saves the windows it sees.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QMouseEvent>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QThread>
#include <QTimer>
#include <cstdio>
#include <functional>

#include "document/image_list_edit.h"
#include "image/image_file.h"
#include "sane_test_config.h"
#include "twain/acquired_image.h"
#include "twain/twain_session.h"

namespace fw {
namespace {

// Runs the event loop in short slices until done() holds, testing it once before any wait. The
// limit counts 5 ms a round for the sleep alone, so time spent handling events comes on top and
// the real wait can exceed ms.
bool WaitFor(const std::function<bool()>& done, int ms = 30000) {
  for (int waited = 0; !done(); waited += 5) {
    if (waited > ms) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    QThread::msleep(5);
  }
  return true;
}

// Whether `done` holds once the events already posted have been handled (a few passes, and no waiting
// for time): what happens "at once" in the window's words.
bool AfterPostedEvents(const std::function<bool()>& done) {
  for (int pass = 0; pass < 10 && !done(); ++pass) QCoreApplication::processEvents(QEventLoop::AllEvents);
  return done();
}

// Finds a window by object name among the visible ones, so null means hidden as well as gone. The
// cast is unchecked: the caller must name a type the window really has. With two visible windows
// of one name, whichever Qt lists first is returned.
template <class T>
T* TopLevel(const char* name) {
  for (QWidget* w : QApplication::topLevelWidgets()) {
    if (w->objectName() == name && w->isVisible()) return static_cast<T*>(w);
  }
  return nullptr;
}

void Screenshot(QWidget* w, const char* name) {
  const QByteArray dir = qgetenv("FOLIOWEAVE_SCREENSHOT_DIR");
  if (!dir.isEmpty()) w->grab().save(QString("%1/%2.png").arg(QString::fromUtf8(dir), name));
}

// The main frame, as far as acquisition goes: message boxes recorded, OnImageAcquired's steps with a
// dialog in which the user types 100 into Width and presses OK.
class FrameHost : public TwainHost {
 public:
  FrameHost(TwainSession& session, const std::string& imageDir)
      : m_session(session), m_strImageDir(imageDir) {}
  void ShowMessage(const std::string& text, const std::string& caption) override {
    m_boxes.push_back(caption + ": " + text);
  }
  bool AskOkCancel(const std::string&, const std::string&) override { return true; }
  void SourceAvailabilityChanged(bool available) override { m_availability.push_back(available); }
  void ImageAcquired(GlobalHandle dib) override {
    ++m_nNotices;
    m_bClosedAtNotice = !m_session.IsManagerOpen();
    auto image = AcquiredRasterImage(m_dib, dib);
    if (!image) return;
    m_sizes.emplace_back(image->m_nWidth, image->m_nHeight);
    m_nLastChannels = image->m_nChannels;
    auto name = SaveAcquiredImage(*image, m_strImageDir, [](AcquiredImageForm& form) {
      std::string height;
      form.WidthTextChanged("100", [&](const std::string& text) { height = text; });
      form.m_nWidth = 100;
      form.m_nHeight = AcquiredImageForm::LeadingInt(height);
      return true;
    });
    if (name) AddImage(m_list, *name, "", m_strImageDir);
  }

  TwainSession& m_session;
  std::string m_strImageDir;
  DibImage m_dib;
  ImageList m_list;
  std::vector<std::string> m_boxes;
  std::vector<bool> m_availability;
  std::vector<std::pair<int, int>> m_sizes;  // of each acquired image, before the dialog's scaling
  int m_nNotices = 0;
  int m_nLastChannels = 0;  // of the last acquired image
  bool m_bClosedAtNotice = false;
};

// Installed on the application, so it sees events before their receivers do. Returning true stops
// an event there, so whatever ProcessEvent claims never reaches the widget it was sent to.
class SessionFilter : public QObject {
 public:
  explicit SessionFilter(TwainSession& session) : m_session(session) {}
  bool eventFilter(QObject*, QEvent* event) override { return m_session.ProcessEvent(event); }

 private:
  TwainSession& m_session;
};

// Delivers the press at once, without the event queue, so its handler has run when this returns.
// The application's event filter still sees it. No release follows.
void Key(QWidget* w, int key) {
  QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
  QCoreApplication::sendEvent(w, &press);
}

class AcquireWithWindowsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    m_session.SetManagerPath(SANE_MANAGER_PATH);
    m_mainWindow.setObjectName("MainWindow");
    m_mainWindow.resize(300, 200);
    m_mainWindow.show();
    qApp->installEventFilter(&m_filter);
  }
  void TearDown() override {
    qApp->removeEventFilter(&m_filter);
    m_session.ConfirmClose();
    WaitFor([] { return !TopLevel<QWidget>("SourceWindow"); });
  }
  // The start-up probe as the desktop program runs it: from a timer, never waiting.
  bool Start() {
    m_session.Initialize(TwainSession::ApplicationIdentity(), &m_mainWindow, &m_host);
    EXPECT_TRUE(WaitFor([&] { return !m_session.ContinueProbe(); }));
    return m_session.IsSourceAvailable();
  }
  // Select Source, with the person picking `device` once the dialog lists it.
  bool Choose(const std::string& device) {
    bool answered = false;
    QTimer answer;
    QObject::connect(&answer, &QTimer::timeout, [&] {
      auto* dialog = TopLevel<QDialog>("SelectSourceDialog");
      if (!dialog || answered) return;
      auto* list = dialog->findChild<QListWidget*>("sources");
      for (int row = 0; row < list->count(); ++row) {
        if (list->item(row)->data(Qt::UserRole).toString().toStdString() == device) {
          list->setCurrentRow(row);
          Screenshot(dialog, "select_source");
          answered = true;
          dialog->accept();
        }
      }
    });
    answer.start(10);
    m_session.SelectSourceCommand();
    return answered;
  }
  QWidget* AcquireWindow() {
    m_session.AcquireCommand();
    QWidget* window = nullptr;
    WaitFor([&] { return (window = TopLevel<QWidget>("SourceWindow")) != nullptr; });
    return window;
  }

  // The order of these members matters. The configuration is obtained before the session is
  // constructed, and the host and filter take references to the session declared above them.
  // Destruction runs in reverse, so both are gone before the session is.
  const test::SaneTestConfig& m_config = test::SaneTestConfig::Use();
  test::TempDir m_images;
  TwainSession m_session;
  FrameHost m_host{m_session, m_images.path()};
  SessionFilter m_filter{m_session};
  QWidget m_mainWindow;
};

TEST_F(AcquireWithWindowsTest, ChosenSourceScansIntoAJpegOfTheChosenSizeThatJoinsTheList) {
  ASSERT_TRUE(Start());
  ASSERT_TRUE(Choose("test:1"));
  EXPECT_STREQ(m_session.SourceIdentity().ProductName,
               "");  // checked and closed: the default, now test:1, opens next

  QWidget* window = AcquireWindow();
  ASSERT_TRUE(window);
  EXPECT_TRUE(window->windowTitle().contains("test:1"));
  window->findChild<QComboBox*>("mode")->setCurrentText("Color");
  auto* resolution = window->findChild<QSpinBox*>("resolution");
  ASSERT_TRUE(resolution->isVisible());  // the test backend takes any resolution in a range
  resolution->setValue(50);
  Screenshot(window, "source_window");
  window->findChild<QPushButton*>("scan")->click();

  ASSERT_TRUE(WaitFor([&] { return m_host.m_nNotices > 0; }));
  EXPECT_EQ(m_host.m_nNotices, 1);
  EXPECT_TRUE(m_host.m_bClosedAtNotice);
  EXPECT_FALSE(m_session.IsManagerOpen());
  EXPECT_TRUE(m_host.m_boxes.empty()) << m_host.m_boxes.front();
  ASSERT_EQ(m_host.m_dib.m_nBitsPerPixel, 24);
  EXPECT_EQ(m_host.m_dib.m_nWidth, 157);  // 80 x 100 mm at 50 dpi
  EXPECT_EQ(m_host.m_dib.m_nHeight, 196);
  ASSERT_EQ(m_host.m_list.size(), 1u);
  EXPECT_EQ(m_host.m_list[0].m_strPath, "img0.jpg");
  auto written = ReadImageFile(m_images / "img0.jpg", ImageFormat::kJpeg);
  ASSERT_TRUE(written);
  EXPECT_EQ(written->m_nWidth, 100);
  EXPECT_EQ(written->m_nHeight, 124);  // 100 x 196 / 157, truncated
  EXPECT_TRUE(WaitFor([] { return !TopLevel<QWidget>("SourceWindow"); }));
}

TEST_F(AcquireWithWindowsTest, ClosingTheSourceWindowEndsTheSession) {
  ASSERT_TRUE(Start());
  QWidget* window = AcquireWindow();
  ASSERT_TRUE(window);
  window->findChild<QPushButton*>("close")->click();
  EXPECT_TRUE(WaitFor([&] { return !m_session.IsManagerOpen(); }));
  EXPECT_TRUE(WaitFor([] { return !TopLevel<QWidget>("SourceWindow"); }));
  EXPECT_EQ(m_host.m_nNotices, 0);
  EXPECT_TRUE(m_host.m_boxes.empty());
}

TEST_F(AcquireWithWindowsTest, EnterScansAndEscapeCloses) {
  ASSERT_TRUE(Start());
  QWidget* window = AcquireWindow();
  ASSERT_TRUE(window);
  Key(window, Qt::Key_Return);
  ASSERT_TRUE(WaitFor([&] { return m_host.m_nNotices > 0; }));
  EXPECT_EQ(m_host.m_list.size(), 1u);
  ASSERT_TRUE(WaitFor([] { return !TopLevel<QWidget>("SourceWindow"); }));
  window = AcquireWindow();
  ASSERT_TRUE(window);
  Key(window, Qt::Key_Escape);
  EXPECT_TRUE(WaitFor([&] { return !m_session.IsManagerOpen() && !TopLevel<QWidget>("SourceWindow"); }));
  EXPECT_EQ(m_host.m_nNotices, 1);
}

TEST_F(AcquireWithWindowsTest, TheApplicationQuittingClosesTheWindowWithoutAsking) {
  ASSERT_TRUE(Start());
  QWidget* window = AcquireWindow();
  ASSERT_TRUE(window);
  // Qt closes every window when the application quits; a refusal would cancel the quit.
  EXPECT_TRUE(window->close());
  QCoreApplication::processEvents();
  EXPECT_TRUE(m_session.IsSourceEnabled());  // nothing was asked of the session: it asks at the end
  EXPECT_EQ(m_host.m_nNotices, 0);
}

TEST_F(AcquireWithWindowsTest, AcquireAgainWhileTheWindowIsUpKeepsItScanning) {
  ASSERT_TRUE(Start());
  m_session.AcquireCommand();
  // The source is already enabled, so this second command fails twice, in this order: first at
  // setting the transfer mechanism, then at closing the source. Both commands are issued before
  // any waiting, and the window from the first must survive to scan below.
  m_session.AcquireCommand();
  EXPECT_EQ(m_host.m_boxes, (std::vector<std::string>{
                                "Operation Status: Operation: TWAIN Error - Transfer Mech\r\nReturn Code: "
                                "TWRC_FAILURE\r\nCondition Code: TWCC_SEQERROR",
                                "Cannot Close Source: Source is Currently Enabled"}));
  QWidget* window = nullptr;
  ASSERT_TRUE(WaitFor([&] { return (window = TopLevel<QWidget>("SourceWindow")) != nullptr; }));
  window->findChild<QComboBox*>("mode")->setCurrentText("Gray");
  window->findChild<QPushButton*>("scan")->click();
  ASSERT_TRUE(WaitFor([&] { return m_host.m_nNotices > 0; }));
  EXPECT_EQ(m_host.m_dib.m_nBitsPerPixel, 8);  // the grey DIB as it came
  EXPECT_EQ(m_host.m_nLastChannels, 3);        // expanded to colour for the JPEG
  EXPECT_EQ(m_host.m_list.size(), 1u);
}

TEST_F(AcquireWithWindowsTest, AHungScanLetsTheWindowCloseAtOnceAndTheProgramGoOn) {
  ASSERT_TRUE(Start());
  ASSERT_TRUE(Choose("fwfake:hang"));
  ASSERT_TRUE(m_session.IsSourceAvailable());  // it opens; only its reads hang
  QWidget* window = AcquireWindow();
  ASSERT_TRUE(window);
  window->findChild<QPushButton*>("scan")->click();
  auto* progress = window->findChild<QProgressBar*>("progress");
  // Under way, and it never ends: its reads hang.
  ASSERT_TRUE(WaitFor([&] { return progress->isVisible(); }));
  ASSERT_TRUE(TopLevel<QWidget>("SourceWindow"));
  window->findChild<QPushButton*>("close")->click();
  // At once: handling what the click posted closes it, with no wait for the hung helper.
  EXPECT_TRUE(
      AfterPostedEvents([&] { return !TopLevel<QWidget>("SourceWindow") && !m_session.IsManagerOpen(); }));
  EXPECT_EQ(m_host.m_nNotices, 0);

  // The program goes on: another source scans.
  ASSERT_TRUE(Choose("test:0"));
  window = AcquireWindow();
  ASSERT_TRUE(window);
  window->findChild<QPushButton*>("scan")->click();
  EXPECT_TRUE(WaitFor([&] { return m_host.m_nNotices == 1; }));
  EXPECT_EQ(m_host.m_list.size(), 1u);
  EXPECT_TRUE(m_host.m_boxes.empty()) << m_host.m_boxes.front();
}

TEST_F(AcquireWithWindowsTest, EscapeStopsAHungScanKeepingTheWindowAndEscapeAgainCloses) {
  ASSERT_TRUE(Start());
  ASSERT_TRUE(Choose("fwfake:hang"));
  QWidget* window = AcquireWindow();
  ASSERT_TRUE(window);
  auto* scan = window->findChild<QPushButton*>("scan");
  auto* status = window->findChild<QLabel*>("status");
  scan->click();
  ASSERT_FALSE(scan->isEnabled());
  Key(window, Qt::Key_Escape);
  // The helper does not stop, so it is ended; the window stays for the next try.
  ASSERT_TRUE(WaitFor([&] { return scan->isEnabled(); }, 5000));
  EXPECT_EQ(status->text(), "The scanner stopped answering; the scan was abandoned.");
  EXPECT_TRUE(TopLevel<QWidget>("SourceWindow"));
  Screenshot(window, "source_window_hung_scan");
  // A second press while the first still waits for the helper closes at once.
  scan->click();
  Key(window, Qt::Key_Escape);
  Key(window, Qt::Key_Escape);
  EXPECT_TRUE(
      AfterPostedEvents([&] { return !TopLevel<QWidget>("SourceWindow") && !m_session.IsManagerOpen(); }));
  EXPECT_EQ(m_host.m_nNotices, 0);
}

TEST_F(AcquireWithWindowsTest, ARefusingSourceSaysWhyAndChoosingAnotherEnablesAcquire) {
  ASSERT_TRUE(Start());
  ASSERT_TRUE(Choose("fwfake:denied"));
  ASSERT_EQ(m_host.m_boxes.size(), 1u);
  EXPECT_NE(m_host.m_boxes[0].find("Reason: fwfake:denied: Access to resource has been denied"),
            std::string::npos)
      << m_host.m_boxes[0];
  EXPECT_FALSE(m_session.IsSourceAvailable());
  EXPECT_EQ(m_host.m_availability.back(), false);
  ASSERT_TRUE(Choose("fwfake:adf"));
  EXPECT_TRUE(m_session.IsSourceAvailable());
  EXPECT_EQ(m_host.m_availability.back(), true);
  EXPECT_EQ(m_host.m_boxes.size(), 1u);
}

TEST_F(AcquireWithWindowsTest, AFeederOfThreeSheetsPutsThreeImagesInTheList) {
  ASSERT_TRUE(Start());
  ASSERT_TRUE(Choose("fwfake:adf"));
  QWidget* window = AcquireWindow();
  ASSERT_TRUE(window);
  auto* source = window->findChild<QComboBox*>("source");
  ASSERT_TRUE(source->isVisible());
  source->setCurrentText("Automatic Document Feeder");
  window->findChild<QSpinBox*>("resolution")->setValue(25);
  window->findChild<QPushButton*>("scan")->click();
  ASSERT_TRUE(WaitFor([&] { return m_host.m_nNotices == 3; }));
  EXPECT_TRUE(m_host.m_bClosedAtNotice);  // the session closed before the last page
  ASSERT_EQ(m_host.m_list.size(), 3u);
  // Names count up from img0.jpg, so the third sheet is img2.jpg.
  EXPECT_EQ(m_host.m_list[2].m_strPath, "img2.jpg");
  EXPECT_TRUE(m_host.m_boxes.empty()) << m_host.m_boxes.front();
}

TEST_F(AcquireWithWindowsTest, EachDevicesSettingsAreRememberedAndTheAreaIsScanned) {
  ASSERT_TRUE(Start());
  ASSERT_TRUE(Choose("fwfake:net:https://scanner-office.example/eSCL/a"));
  QWidget* window = AcquireWindow();
  ASSERT_TRUE(window);
  window->findChild<QComboBox*>("mode")->setCurrentText("Color");
  window->findChild<QSpinBox*>("resolution")->setValue(60);
  // A preview, then a drag over its upper left quarter.
  window->findChild<QPushButton*>("previewButton")->click();
  auto* scan = window->findChild<QPushButton*>("scan");
  // The scan button comes back when the preview has finished, and only then is the drag made.
  ASSERT_TRUE(WaitFor([&] { return scan->isEnabled(); }));
  QWidget* preview = window->findChild<QWidget*>("preview");
  // The drag runs from a tenth to half of the widget in each direction, so it covers 40 percent of
  // its width and height.
  const QPointF from(preview->width() * 0.1, preview->height() * 0.1),
      to(preview->width() / 2.0, preview->height() / 2.0);
  // The events are filled in as Qt would send them. The press names the left button and holds it,
  // the move names none but still holds it, and the release names it with nothing held any more.
  QMouseEvent press(QEvent::MouseButtonPress, from, preview->mapToGlobal(from), Qt::LeftButton,
                    Qt::LeftButton, Qt::NoModifier);
  QMouseEvent move(QEvent::MouseMove, to, preview->mapToGlobal(to), Qt::NoButton, Qt::LeftButton,
                   Qt::NoModifier);
  QMouseEvent release(QEvent::MouseButtonRelease, to, preview->mapToGlobal(to), Qt::LeftButton, Qt::NoButton,
                      Qt::NoModifier);
  QCoreApplication::sendEvent(preview, &press);
  QCoreApplication::sendEvent(preview, &move);
  QCoreApplication::sendEvent(preview, &release);
  const QString area = window->findChild<QLabel*>("area")->text();
  Screenshot(window, "source_window_area");
  double w = 0, h = 0;
  ASSERT_EQ(std::sscanf(area.toUtf8().constData(), "%lf x %lf mm", &w, &h), 2) << area.toStdString();
  // Loose bounds show only that the drag set an area; the size itself is checked against the
  // picture below.
  EXPECT_GT(w, 10);
  EXPECT_LT(w, 150);
  scan->click();
  ASSERT_TRUE(WaitFor([&] { return m_host.m_nNotices == 1; }));
  ASSERT_EQ(m_host.m_sizes.size(), 1u);
  // The picture is the area at 60 dpi (the label rounds to 0.1 mm).
  EXPECT_NEAR(m_host.m_sizes[0].first, w / 25.4 * 60, 1.5);
  // Rounding to 0.1 mm is off by at most 0.05 mm, about 0.12 pixels at 60 dpi, and cutting to
  // whole pixels costs less than one, so 1.5 covers both.
  EXPECT_NEAR(m_host.m_sizes[0].second, h / 25.4 * 60, 1.5);
  ASSERT_TRUE(WaitFor([] { return !TopLevel<QWidget>("SourceWindow"); }));

  // The next Acquire starts where this one ended.
  window = AcquireWindow();
  ASSERT_TRUE(window);
  EXPECT_EQ(window->findChild<QComboBox*>("mode")->currentText(), "Color");
  EXPECT_EQ(window->findChild<QSpinBox*>("resolution")->value(), 60);
  // The label was read before the scan, so equal text means the area came back along with the mode
  // and resolution.
  EXPECT_EQ(window->findChild<QLabel*>("area")->text(), area);
}

}  // namespace
}  // namespace fw

int main(int argc, char** argv) {
  // The platform is chosen when QApplication is constructed, so the default must be set before
  // that. A value already in the environment is kept, which allows a run on a real display.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  // The fixture has a QWidget member, so the application must exist before any test is constructed
  // and outlive them all.
  QApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
