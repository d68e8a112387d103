// The whole acquisition as the desktop program runs it: the session loads the real manager, the
// application's event filter feeds ProcessEvent, the user picks a source in the manager's dialog, sets the
// source's window and presses Scan, and the image goes through the Acquire steps into a JPEG and the list.
// Runs on Qt's offscreen platform; with FOLIOWEAVE_SCREENSHOT_DIR set it saves the windows it sees.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QThread>
#include <QTimer>
#include <functional>

#include "document/image_list_edit.h"
#include "image/image_file.h"
#include "sane_test_config.h"
#include "twain/acquired_image.h"
#include "twain/twain_session.h"

namespace fw {
namespace {

bool WaitFor(const std::function<bool()>& done, int ms = 30000) {
  for (int waited = 0; !done(); waited += 5) {
    if (waited > ms) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    QThread::msleep(5);
  }
  return true;
}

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
  void ImageAcquired(GlobalHandle dib) override {
    ++m_nNotices;
    m_bClosedAtNotice = !m_session.m_bManagerOpen;
    auto image = AcquiredRasterImage(m_dib, dib);
    if (!image) return;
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
  int m_nNotices = 0;
  bool m_bClosedAtNotice = false;
};

class SessionFilter : public QObject {
 public:
  explicit SessionFilter(TwainSession& session) : m_session(session) {}
  bool eventFilter(QObject*, QEvent* event) override { return m_session.ProcessEvent(event); }

 private:
  TwainSession& m_session;
};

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

  const test::SaneTestConfig& m_config = test::SaneTestConfig::Use();
  test::TempDir m_images;
  TwainSession m_session;
  FrameHost m_host{m_session, m_images.path()};
  SessionFilter m_filter{m_session};
  QWidget m_mainWindow;
};

TEST_F(AcquireWithWindowsTest, ChosenSourceScansIntoAJpegOfTheChosenSizeThatJoinsTheList) {
  ASSERT_TRUE(m_session.Initialize(TwainSession::ApplicationIdentity(), &m_mainWindow, &m_host));

  // The selection dialog is modal: answer it from inside its loop.
  bool answered = false;
  QTimer answer;
  QObject::connect(&answer, &QTimer::timeout, [&] {
    auto* dialog = TopLevel<QDialog>("SelectSourceDialog");
    if (!dialog || answered) return;
    auto* list = dialog->findChild<QListWidget*>("sources");
    EXPECT_EQ(list->count(), 2);
    EXPECT_EQ(list->currentRow(), 0);
    list->setCurrentRow(1);
    Screenshot(dialog, "select_source");
    answered = true;
    dialog->accept();
  });
  answer.start(10);
  m_session.SelectSourceCommand();
  answer.stop();
  ASSERT_TRUE(answered);
  EXPECT_STREQ(m_session.m_sourceId.ProductName, "test:1");

  m_session.AcquireCommand();
  ASSERT_TRUE(m_session.m_bSourceEnabled);
  QWidget* window = nullptr;
  ASSERT_TRUE(WaitFor([&] { return (window = TopLevel<QWidget>("SourceWindow")) != nullptr; }));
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
  EXPECT_FALSE(m_session.m_bManagerOpen);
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
  ASSERT_TRUE(m_session.Initialize(TwainSession::ApplicationIdentity(), &m_mainWindow, &m_host));
  m_session.AcquireCommand();
  QWidget* window = nullptr;
  ASSERT_TRUE(WaitFor([&] { return (window = TopLevel<QWidget>("SourceWindow")) != nullptr; }));
  window->findChild<QPushButton*>("close")->click();
  EXPECT_TRUE(WaitFor([&] { return !m_session.m_bManagerOpen; }));
  EXPECT_TRUE(WaitFor([] { return !TopLevel<QWidget>("SourceWindow"); }));
  EXPECT_EQ(m_host.m_nNotices, 0);
  EXPECT_TRUE(m_host.m_boxes.empty());
}

TEST_F(AcquireWithWindowsTest, TheApplicationQuittingClosesTheWindowWithoutAsking) {
  ASSERT_TRUE(m_session.Initialize(TwainSession::ApplicationIdentity(), &m_mainWindow, &m_host));
  m_session.AcquireCommand();
  QWidget* window = nullptr;
  ASSERT_TRUE(WaitFor([&] { return (window = TopLevel<QWidget>("SourceWindow")) != nullptr; }));
  // Qt closes every window when the application quits; a refusal would cancel the quit.
  EXPECT_TRUE(window->close());
  QCoreApplication::processEvents();
  EXPECT_TRUE(m_session.m_bSourceEnabled);  // nothing was asked of the session: it asks at the end
  EXPECT_EQ(m_host.m_nNotices, 0);
}

TEST_F(AcquireWithWindowsTest, AcquireAgainWhileTheWindowIsUpKeepsItScanning) {
  ASSERT_TRUE(m_session.Initialize(TwainSession::ApplicationIdentity(), &m_mainWindow, &m_host));
  m_session.AcquireCommand();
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
  EXPECT_EQ(m_host.m_dib.m_nBitsPerPixel, 24);  // the grey DIB, converted to colour for the JPEG
  EXPECT_EQ(m_host.m_list.size(), 1u);
}

}  // namespace
}  // namespace fw

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
