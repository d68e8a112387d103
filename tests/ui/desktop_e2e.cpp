// The desktop program used as a person would, on a real X server: real pointer and key events
// through xdotool. Opens a copy of the sample gallery, drags an image to a new place, types a
// caption, presses Apply and Generate, saves with Ctrl+S, and checks the gallery and project on disk.
//
// Run by run_under_xvfb.sh. With FOLIOWEAVE_SCREENSHOTS=DIR it leaves screenshots of the screen there.
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <cstdio>
#include <filesystem>

#include "app/folioweave_app.h"
#include "app/main_frame.h"
#include "document/folioweave_doc.h"
#include "test_support.h"
#include "ui/drag_list_ctrl.h"
#include "ui/thumb_page.h"
#include "ui_test_support.h"

using namespace fw;
using namespace fw::test;

namespace {

std::string g_strSource;

// Runs xdotool and keeps the event loop going meanwhile, so that the window answers the events.
void Xdo(const QStringList& args) {
  QProcess process;
  process.start(QStringLiteral("xdotool"), args);
  QVERIFY2(process.waitForStarted(), "xdotool does not start");
  QVERIFY(WaitFor([&] { return process.state() == QProcess::NotRunning; }, 10000));
  QVERIFY2(process.exitCode() == 0, qPrintable(process.readAllStandardError()));
  QTest::qWait(60);
}

void MoveTo(const QPoint& global) {
  Xdo({"mousemove", QString::number(global.x()), QString::number(global.y())});
}

void ClickAt(QWidget* widget, const QPoint& local) {
  MoveTo(widget->mapToGlobal(local));
  Xdo({"click", "1"});
}

void ClickOn(QWidget* widget) { ClickAt(widget, widget->rect().center()); }

void Screenshot(const QString& name) {
  QByteArray dir = qgetenv("FOLIOWEAVE_SCREENSHOTS");
  if (dir.isEmpty()) return;
  QProcess::execute(QStringLiteral("import"),
                    {"-window", "root", QString::fromLocal8Bit(dir) + "/" + name + ".png"});
}

int RowOf(DragListCtrl* list, const QString& path) {
  for (int i = 0; i < list->topLevelItemCount(); ++i) {
    if (list->topLevelItem(i)->text(0) == path) return i;
  }
  return -1;
}

QPoint RowPoint(DragListCtrl* list, int row) {
  QRect r = list->visualItemRect(list->topLevelItem(row));
  return list->viewport()->mapToGlobal(QPoint(r.left() + 30, r.center().y()));
}

}  // namespace

class DesktopEndToEnd : public QObject {
  Q_OBJECT

 private slots:
  void reorderCaptionApplyGenerate();
};

void DesktopEndToEnd::reorderCaptionApplyGenerate() {
  TempDir tmp;
  std::filesystem::copy(g_strSource + "/examples", tmp / "gallery", std::filesystem::copy_options::recursive);
  std::filesystem::remove_all(tmp / "gallery/photos/thumbs");
  QString project = QString::fromStdString(tmp / "gallery/gallery.fwd");

  CFolioweaveApp app;
  QVERIFY(app.InitInstance({"folioweave", project}));
  CMainFrame* frame = app.MainFrame();
  frame->move(0, 0);
  QVERIFY(QTest::qWaitForWindowExposed(frame));
  frame->activateWindow();
  QTest::qWait(300);
  Screenshot("1-opened");

  CThumbPage* page = app.View()->m_pThumbPage;
  DragListCtrl* list = page->List();
  QCOMPARE(list->topLevelItemCount(), 7);
  int nStorm = RowOf(list, "storm.bmp");
  int nLadybird = RowOf(list, "ladybird.jpg");
  QCOMPARE(nStorm, 6);
  QCOMPARE(nLadybird, 3);

  // Select the storm, then drag it onto the ladybird: it lands just below it.
  MoveTo(RowPoint(list, nStorm));
  Xdo({"click", "1"});
  QVERIFY(WaitFor([&] { return list->topLevelItem(nStorm)->isSelected(); }, 5000));
  // A pause, as a person makes, so that the press is not taken for a double click.
  QTest::qWait(QApplication::doubleClickInterval() + 100);
  Xdo({"mousedown", "1"});
  QPoint from = RowPoint(list, nStorm);
  QPoint to = RowPoint(list, nLadybird);
  for (int step = 1; step <= 8; ++step) MoveTo(from + (to - from) * step / 8);
  QVERIFY(WaitFor([&] { return list->IsDragging() && list->DropIndex() == nLadybird; }, 5000));
  Screenshot("2-dragging");
  Xdo({"mouseup", "1"});
  QVERIFY(WaitFor([&] { return app.View()->IsSheetModified() && !list->IsDragging(); }, 5000));
  QCOMPARE(RowOf(list, "storm.bmp"), 4);
  QCOMPARE(RowOf(list, "aqua.jpg"), 5);

  // A caption for the storm, typed into the field.
  MoveTo(RowPoint(list, 4));
  Xdo({"click", "1"});
  QVERIFY(
      WaitFor([&] { return page->CaptionField()->toPlainText() == "Storm over the fields (a BMP)"; }, 5000));
  ClickOn(page->CaptionField());
  Xdo({"key", "ctrl+a"});
  Xdo({"type", "--delay", "20", "Thunder over the barley"});
  QVERIFY(WaitFor([&] { return page->CaptionField()->toPlainText() == "Thunder over the barley"; }, 5000));
  Screenshot("3-caption");

  auto* apply = page->ControlAs<QPushButton>(kIdApply);
  auto* generate = page->ControlAs<QPushButton>(kIdGenerate);
  QVERIFY(apply->isEnabled());
  QVERIFY(!generate->isEnabled());
  ClickOn(apply);
  QVERIFY(WaitFor([&] { return !app.View()->IsSheetModified() && generate->isEnabled(); }, 5000));

  QSignalSpy finished(app.View(), &CFolioweaveView::BuildFinished);
  ClickOn(generate);
  QVERIFY(WaitFor([&] { return finished.count() == 1; }, 60000));
  QTest::qWait(200);
  Screenshot("4-generated");

  // The Nature pages list the storm right after the ladybird, with the new caption.
  std::string nature = ReadFile(tmp / "gallery/photos/thumbs/gallery_page1.html");
  std::size_t ladybird = nature.find("ladybird_th.jpg");
  std::size_t storm = nature.find("storm_th.jpg");
  std::size_t aqua = nature.find("aqua_th.jpg");
  QVERIFY2(ladybird != std::string::npos && storm != std::string::npos && aqua != std::string::npos,
           nature.c_str());
  QVERIFY(ladybird < storm);
  QVERIFY(storm < aqua);
  QVERIFY(nature.find("Thunder over the barley") != std::string::npos);
  QVERIFY(nature.find("Storm over the fields") == std::string::npos);

  // Ctrl+S from inside the page saves the project with the new order.
  ClickOn(page->CaptionField());
  Xdo({"key", "ctrl+s"});
  QVERIFY(WaitFor([&] { return !app.Document().IsModified(); }, 5000));
  CFolioweaveDoc saved;
  SilentLoadQuestions questions;
  std::string err;
  QVERIFY(saved.OnOpenDocument(project.toStdString(), questions, &err));
  QCOMPARE(saved.m_images.at(4).m_strPath, std::string("storm.bmp"));
  QCOMPARE(saved.m_images.at(4).m_strCaption, std::string("Thunder over the barley"));
  QVERIFY(frame->close());
}

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s SOURCE-DIR\n", argv[0]);
    return 2;
  }
  g_strSource = argv[1];
  int qtArgc = 1;
  QApplication application(qtArgc, argv);
  DesktopEndToEnd test;
  return QTest::qExec(&test, 1, argv);
}

#include "desktop_e2e.moc"
