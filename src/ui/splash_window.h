#pragma once

#include <QPixmap>
#include <QWidget>

class QEvent;
class QObject;

namespace fw {

// The start-up splash screen: a borderless picture over the main window while it is being made,
// gone after 1.5 s or at the first key or mouse press, which it swallows. At most one exists.
//
// Threads: the UI thread only.
class CSplashWindow : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kShowMs = 1500;
  // "Version " and the program's version, painted over the picture so that it follows the build.
  static QString VersionLine();

  ~CSplashWindow() override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  CSplashWindow(QWidget* pMainWindow, const QPixmap& bitmap);
  friend void ShowSplash(QWidget* pMainWindow);

  QPixmap m_bitmap;
};

// EnableSplash is called once before the main window exists, ShowSplash by the main window's
// creation; SplashFilterMessage sees every event of the UI thread first and returns true when it
// consumed it.
void EnableSplash(bool bEnable);
void ShowSplash(QWidget* pMainWindow);
bool SplashFilterMessage(QObject* pReceiver, QEvent* pEvent);
void HideSplash();
// The splash shown now, or null.
CSplashWindow* CurrentSplash();

}  // namespace fw
