// Another program's window that drags files as a file manager does, for the end-to-end test: a press
// on it starts a drag of the paths on its command line (text/uri-list) through the X server's drag
// and drop, to whatever window the pointer is over when the button goes up.
//
// Usage: ui_drag_source X Y PATH... It prints "ready" once its window is painted on the screen,
// "dragging" when the drag has begun and "dropped ACTION" (Qt::DropAction) when it has ended. It
// stays until its standard input closes, since the target reads the dragged data from it after the
// drag has ended, and then exits: 0 when the target took a copy.
#include <unistd.h>

#include <QApplication>
#include <QDrag>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QSocketNotifier>
#include <QUrl>
#include <QWidget>
#include <cstdio>

namespace {

void Say(const char* pszWhat) {
  std::printf("%s\n", pszWhat);
  std::fflush(stdout);
}

class DragSource : public QWidget {
 public:
  explicit DragSource(QList<QUrl> urls) : m_urls(std::move(urls)) {
    setWindowTitle(QStringLiteral("Drag source"));
    // Like a file manager behind the program, it does not take the keyboard from it by appearing.
    setAttribute(Qt::WA_ShowWithoutActivating);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.fillRect(rect(), QColor(0x2e, 0x7d, 0x32));
    painter.setPen(Qt::white);
    painter.drawText(rect(), Qt::AlignCenter, QStringLiteral("drag me"));
    if (!m_bPainted) Say("ready");
    m_bPainted = true;
  }

  void mousePressEvent(QMouseEvent* event) override {
    if (event->button() != Qt::LeftButton) return;
    auto* mime = new QMimeData;
    mime->setUrls(m_urls);
    auto* drag = new QDrag(this);
    drag->setMimeData(mime);
    Say("dragging");
    const Qt::DropAction action = drag->exec(Qt::CopyAction);
    std::printf("dropped %d\n", static_cast<int>(action));
    std::fflush(stdout);
    m_nExitCode = action == Qt::CopyAction ? 0 : 1;
  }

 private:
  QList<QUrl> m_urls;
  bool m_bPainted = false;

 public:
  int m_nExitCode = 1;
};

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  const QStringList args = QCoreApplication::arguments();
  if (args.size() < 4) {
    std::fprintf(stderr, "usage: %s X Y PATH...\n", argv[0]);
    return 2;
  }
  QList<QUrl> urls;
  for (const QString& path : args.mid(3)) urls << QUrl::fromLocalFile(path);
  DragSource window(urls);
  window.setGeometry(args[1].toInt(), args[2].toInt(), 160, 120);
  window.show();
  QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
  QObject::connect(&input, &QSocketNotifier::activated, [&] {
    char buffer[64];
    if (::read(STDIN_FILENO, buffer, sizeof buffer) <= 0) QCoreApplication::exit(window.m_nExitCode);
  });
  return app.exec();
}
