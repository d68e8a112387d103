#include "ui/splash_window.h"

namespace fw {

namespace {
bool g_bSplashEnabled = false;
}

void EnableSplash(bool bEnable) { g_bSplashEnabled = bEnable; }
void ShowSplash(QWidget*) {}
bool SplashFilterMessage(QObject*, QEvent*) { return false; }
void HideSplash() {}

}  // namespace fw
