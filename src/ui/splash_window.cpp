#include "ui/splash_window.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QScreen>
#include <QTimer>

#include "base/version.h"
#include "ui/resources.h"

namespace fw {

namespace {
bool g_bSplashEnabled = false;
CSplashWindow* g_pSplash = nullptr;
}  // namespace

CSplashWindow::CSplashWindow(QWidget* pMainWindow, const QPixmap& bitmap)
    : QWidget(pMainWindow, Qt::SplashScreen | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint),
      m_bitmap(bitmap) {
  setObjectName(QStringLiteral("splash"));
  setAttribute(Qt::WA_DeleteOnClose);
  setCursor(Qt::ArrowCursor);
  setFixedSize(m_bitmap.deviceIndependentSize().toSize());
  // The owner is not shown yet, so the splash stands in the middle of the screen.
  if (QScreen* screen = QGuiApplication::primaryScreen()) {
    QRect area = screen->availableGeometry();
    move(area.center() - QPoint(width() / 2, height() / 2));
  }
  QTimer::singleShot(kShowMs, this, [] { HideSplash(); });
}

CSplashWindow::~CSplashWindow() {
  if (g_pSplash == this) g_pSplash = nullptr;
}

void CSplashWindow::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.drawPixmap(0, 0, m_bitmap);
  // Where scripts/render-artwork.sh leaves room for it, in the picture's gold.
  QFont font(QStringLiteral("DejaVu Sans"));
  font.setBold(true);
  font.setPixelSize(13);
  painter.setFont(font);
  painter.setPen(QColor(0xff, 0xd8, 0x4a));
  painter.drawText(QPoint(34, 44), VersionLine());
}

QString CSplashWindow::VersionLine() { return QStringLiteral("Version ") + QLatin1String(kVersion); }

void EnableSplash(bool bEnable) { g_bSplashEnabled = bEnable; }

void ShowSplash(QWidget* pMainWindow) {
  if (!g_bSplashEnabled || g_pSplash) return;
  InitResources();
  QPixmap bitmap(QStringLiteral(":/splash.png"));
  if (bitmap.isNull()) return;
  g_pSplash = new CSplashWindow(pMainWindow, bitmap);
  g_pSplash->show();
  g_pSplash->repaint();
}

bool SplashFilterMessage(QObject*, QEvent* pEvent) {
  if (!g_pSplash) return false;
  switch (pEvent->type()) {
    case QEvent::ShortcutOverride:
      // A key that is some action's shortcut arrives first as this; claiming it keeps the action
      // from running, and the key press that follows takes the splash away.
      pEvent->accept();
      return true;
    case QEvent::Shortcut:
      // A key taken as a shortcut without that notice first (no focus window claimed it) still
      // only ends the splash.
      HideSplash();
      return true;
    case QEvent::KeyPress:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::NonClientAreaMouseButtonPress:
    case QEvent::NonClientAreaMouseButtonDblClick: {
      if (pEvent->type() != QEvent::KeyPress) {
        Qt::MouseButton button = static_cast<QMouseEvent*>(pEvent)->button();
        if (button != Qt::LeftButton && button != Qt::RightButton && button != Qt::MiddleButton) return false;
      }
      HideSplash();
      return true;
    }
    default:
      return false;
  }
}

void HideSplash() {
  CSplashWindow* pSplash = g_pSplash;
  if (!pSplash) return;
  g_pSplash = nullptr;
  QWidget* pOwner = pSplash->parentWidget();
  // The event that ended the splash may be on its way to it: the window goes now, the object later.
  pSplash->hide();
  pSplash->deleteLater();
  if (pOwner && pOwner->isVisible()) pOwner->repaint();
}

CSplashWindow* CurrentSplash() { return g_pSplash; }

}  // namespace fw
