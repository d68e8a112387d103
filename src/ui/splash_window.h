#pragma once

class QEvent;
class QObject;
class QWidget;

namespace fw {

// The start-up splash screen. EnableSplash is called once before the main window exists,
// ShowSplash by the main window's creation; SplashFilterMessage sees every event of the UI thread
// first and returns true when it consumed it.
void EnableSplash(bool bEnable);
void ShowSplash(QWidget* pMainWindow);
bool SplashFilterMessage(QObject* pReceiver, QEvent* pEvent);
void HideSplash();

}  // namespace fw
