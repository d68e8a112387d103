// The desktop program used as a person would, on a real X server: real pointer and key events
// through xdotool, one session in the order a person acts. Opens a copy of the sample gallery and
// waits for the rows' pictures on the screen; drags an image to a new place, types a caption, presses
// Apply and Generate and saves with Ctrl+S; drops a folder of photos from another program's window
// (XDND), undoes and redoes the drop with the keys, sorts by name with a click on the column header,
// chooses in Preferences to remake only the thumbnails whose photo changed and generates again.
//
// Run by run_under_xvfb.sh. Screenshots of the screen are kept in $FOLIOWEAVE_ARTEFACTS/desktop (by
// default the build folder's test-artefacts/desktop); thumbnails.png shows the rows' pictures.
#include <sys/stat.h>

#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QDropEvent>
#include <QHeaderView>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QSet>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>

#include "app/folioweave_app.h"
#include "app/main_frame.h"
#include "document/folioweave_doc.h"
#include "test_support.h"
#include "ui/drag_list_ctrl.h"
#include "ui/overwrite_dialog.h"
#include "ui/preferences_dialog.h"
#include "ui/program_settings.h"
#include "ui/thumb_page.h"
#include "ui/thumbnail_loader.h"
#include "ui_test_support.h"

using namespace fw;
using namespace fw::test;

namespace {

std::string g_strSource;
QString g_strCache;  // this run's XDG_CACHE_HOME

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

// What the X server shows, read back from it.
QImage GrabScreen() { return QGuiApplication::primaryScreen()->grabWindow(0).toImage(); }

QString ArtefactDir() {
  QString dir = qEnvironmentVariable("FOLIOWEAVE_ARTEFACTS", QStringLiteral(FOLIOWEAVE_ARTEFACTS_DIR)) +
                QStringLiteral("/desktop");
  QDir().mkpath(dir);
  return dir;
}

void Keep(const QImage& screen, const QString& name) {
  QString path = ArtefactDir() + "/" + name + ".png";
  QVERIFY2(screen.save(path), qPrintable(path));
}

void Screenshot(const QString& name) { Keep(GrabScreen(), name); }

int RowOf(CDragListCtrl* list, const QString& path) {
  for (int i = 0; i < list->topLevelItemCount(); ++i) {
    if (list->topLevelItem(i)->text(0) == path) return i;
  }
  return -1;
}

QStringList Rows(CDragListCtrl* list) {
  QStringList rows;
  for (int i = 0; i < list->topLevelItemCount(); ++i) rows << list->topLevelItem(i)->text(0);
  return rows;
}

QPoint RowPoint(CDragListCtrl* list, int row) {
  QRect r = list->visualItemRect(list->topLevelItem(row));
  return list->viewport()->mapToGlobal(QPoint(r.left() + 30, r.center().y()));
}

// The square at the start of a row, where its picture is drawn, as the screen shows it.
QImage RowSquare(const QImage& screen, CDragListCtrl* list, int row) {
  QRect r = list->visualItemRect(list->topLevelItem(row));
  return screen.copy(
      QRect(list->viewport()->mapToGlobal(r.topLeft()), QSize(kListPictureSide + 8, r.height())));
}

// Whether the square holds a photo's many colours, where an empty one is the list's plain background.
bool ShowsPicture(const QImage& square) {
  QSet<QRgb> colours;
  for (int y = 0; y < square.height(); ++y)
    for (int x = 0; x < square.width(); ++x) colours.insert(square.pixel(x, y));
  return colours.size() > 32;
}

int RowsShowingPictures(const QImage& screen, CDragListCtrl* list) {
  int nShown = 0;
  for (int i = 0; i < list->topLevelItemCount(); ++i)
    if (ShowsPicture(RowSquare(screen, list, i))) ++nShown;
  return nShown;
}

struct FileId {
  ino_t m_nInode = 0;
  std::int64_t m_nModifiedNs = -1;
  bool operator==(const FileId&) const = default;
};

FileId IdOf(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return {};
  return {st.st_ino, std::int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec};
}

// Records where the drags over a widget went.
class DragWatcher : public QObject {
 public:
  explicit DragWatcher(QWidget* widget) { widget->installEventFilter(this); }
  std::optional<QPoint> m_lastMove;
  int m_nDrops = 0;

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::DragMove)
      m_lastMove = static_cast<QDragMoveEvent*>(event)->position().toPoint();
    if (event->type() == QEvent::Drop) ++m_nDrops;
    return false;
  }
};

// Runs drive on the next modal dialog, inside the dialog's own event loop: the key that opens it
// returns only once it is closed. A dialog the drive leaves open (a failed check) is cancelled.
class WhenModalOpens {
 public:
  explicit WhenModalOpens(std::function<void(QDialog*)> drive) {
    m_timer.setInterval(20);
    QObject::connect(&m_timer, &QTimer::timeout, [this, drive] {
      auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
      if (!dialog) return;
      m_timer.stop();
      drive(dialog);
      if (dialog->isVisible()) dialog->reject();
      m_bDone = true;
    });
    m_timer.start();
  }
  bool Done() const { return m_bDone; }

 private:
  QTimer m_timer;
  bool m_bDone = false;
};

}  // namespace

class DesktopEndToEnd : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase();
  void init();
  void cleanup();
  void cleanupTestCase();

  // In the order a person acts; each step starts where the one before left the program.
  void openShowsThumbnails();
  void reorderCaptionApplyGenerate();
  void dropFolderFromAnotherProgram();
  void undoAndRedoDrop();
  void sortByNameFromHeader();
  void remakeChangedThumbnailsOnly();
  void saveAndClose();

 private:
  CThumbPage* Page() const { return m_pApp->View()->ThumbPage(); }
  CDragListCtrl* List() const { return Page()->List(); }
  QLabel* StatusText() const { return m_pApp->MainFrame()->statusBar()->findChild<QLabel*>("readyPane"); }
  void ApplyAndWait();

  std::unique_ptr<TempDir> m_pTmp;
  std::unique_ptr<CFolioweaveApp> m_pApp;
  QString m_strProject;
  bool m_bFailed = false;
  QStringList m_beforeDrop;
  QStringList m_afterDrop;
};

void DesktopEndToEnd::initTestCase() {
  m_pTmp = std::make_unique<TempDir>();
  std::filesystem::copy(g_strSource + "/examples", *m_pTmp / "gallery",
                        std::filesystem::copy_options::recursive);
  std::filesystem::remove_all(*m_pTmp / "gallery/photos/thumbs");
  m_strProject = QString::fromStdString(*m_pTmp / "gallery/gallery.fwd");
}

void DesktopEndToEnd::init() {
  // A step needs the state the steps before it left.
  if (m_bFailed) QSKIP("an earlier step failed");
}

void DesktopEndToEnd::cleanup() {
  if (QTest::currentTestFailed()) m_bFailed = true;
}

void DesktopEndToEnd::cleanupTestCase() {
  m_pApp.reset();
  m_pTmp.reset();
}

void DesktopEndToEnd::ApplyAndWait() {
  auto* apply = Page()->ControlAs<QPushButton>(kIdApply);
  auto* generate = Page()->ControlAs<QPushButton>(kIdGenerate);
  QVERIFY(apply->isEnabled());
  QVERIFY(!generate->isEnabled());
  ClickOn(apply);
  QVERIFY(WaitFor([&] { return !m_pApp->View()->IsSheetModified() && generate->isEnabled(); }, 10000));
}

void DesktopEndToEnd::openShowsThumbnails() {
  m_pApp = std::make_unique<CFolioweaveApp>();
  QVERIFY(m_pApp->InitInstance({"folioweave", m_strProject}));
  CMainFrame* frame = m_pApp->MainFrame();
  frame->move(0, 0);
  QVERIFY(QTest::qWaitForWindowExposed(frame));
  frame->activateWindow();
  QVERIFY(WaitFor([&] { return QApplication::activeWindow() == frame; }, 10000));
  Screenshot("1-opened");

  CDragListCtrl* list = List();
  QCOMPARE(list->topLevelItemCount(), 7);
  // The pictures are made off the UI thread, so they come some time after the rows: wait until the
  // screen shows every one.
  QImage screen;
  int nShown = 0;
  bool bAll = WaitFor(
      [&] {
        screen = GrabScreen();
        nShown = RowsShowingPictures(screen, list);
        return nShown == 7;
      },
      60000);
  Keep(screen, "thumbnails");
  QVERIFY2(bAll, qPrintable(QString("%1 of 7 rows show their picture").arg(nShown)));
  // They went into this run's own freedesktop cache, where file managers would find them.
  QStringList cached = QDir(g_strCache + "/thumbnails/normal").entryList({"*.png"}, QDir::Files);
  QCOMPARE(cached.size(), 7);
}

void DesktopEndToEnd::reorderCaptionApplyGenerate() {
  CThumbPage* page = Page();
  CDragListCtrl* list = List();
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
  QVERIFY(WaitFor([&] { return m_pApp->View()->IsSheetModified() && !list->IsDragging(); }, 5000));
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

  ApplyAndWait();
  QCOMPARE(StatusText()->text(), QString("Ready"));
  QSignalSpy finished(m_pApp->View(), &CFolioweaveView::BuildFinished);
  ClickOn(page->ControlAs<QPushButton>(kIdGenerate));
  QVERIFY(WaitFor([&] { return finished.count() == 1; }, 60000));
  // The status bar says where the gallery went.
  QCOMPARE(StatusText()->text(),
           "Gallery written to " + QString::fromStdString(*m_pTmp / "gallery/photos/thumbs/"));
  Screenshot("4-generated");

  // The Nature pages list the storm right after the ladybird, with the new caption.
  std::string nature = ReadFile(*m_pTmp / "gallery/photos/thumbs/gallery_page1.html");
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
  QVERIFY(WaitFor([&] { return !m_pApp->Document().IsModified(); }, 5000));
  CFolioweaveDoc saved;
  SilentLoadQuestions questions;
  std::string err;
  QVERIFY(saved.OnOpenDocument(m_strProject.toStdString(), questions, &err));
  QCOMPARE(saved.m_images.at(4).m_strPath, std::string("storm.bmp"));
  QCOMPARE(saved.m_images.at(4).m_strCaption, std::string("Thunder over the barley"));
}

void DesktopEndToEnd::dropFolderFromAnotherProgram() {
  // A folder of new photos, named as a camera and a person name them: in natural order 1, 2, 10.
  const std::string folder = *m_pTmp / "gallery/photos/holiday 2026";
  std::filesystem::create_directory(folder);
  const std::string photos = g_strSource + "/examples/photos/";
  std::filesystem::copy_file(photos + "aqua.jpg", folder + "/beach 2.jpg");
  std::filesystem::copy_file(photos + "green-meadow.jpg", folder + "/Beach 10.jpg");
  std::filesystem::copy_file(photos + "flowers/fresh-flower.jpg", folder + "/beach 1.jpg");

  CDragListCtrl* list = List();
  m_beforeDrop = Rows(list);
  QCOMPARE(m_beforeDrop,
           QStringList({"flowers/yellow-flower.jpg", "flowers/fresh-flower.jpg", "flowers/garden.jpg",
                        "ladybird.jpg", "storm.bmp", "aqua.jpg", "green-meadow.jpg"}));
  DragWatcher watcher(list->viewport());

  // The other program's window stands to the right of the main window.
  const QRect frame = m_pApp->MainFrame()->frameGeometry();
  const QPoint corner(frame.right() + 40, frame.top() + 80);
  QProcess source;
  QByteArray said;
  QObject::connect(&source, &QProcess::readyReadStandardOutput,
                   [&] { said += source.readAllStandardOutput(); });
  source.start(QStringLiteral(FOLIOWEAVE_DRAG_SOURCE),
               {QString::number(corner.x()), QString::number(corner.y()), QString::fromStdString(folder)});
  QVERIFY2(source.waitForStarted(), "the drag source does not start");
  QVERIFY2(WaitFor([&] { return said.contains("ready\n"); }, 30000), said.constData());
  MoveTo(corner + QPoint(80, 60));
  Xdo({"mousedown", "1"});
  QVERIFY2(WaitFor([&] { return said.contains("dragging\n"); }, 10000), said.constData());

  // Onto the upper half of the garden's row: the photos go in above it.
  const int nGarden = RowOf(list, "flowers/garden.jpg");
  const QRect garden = list->visualItemRect(list->topLevelItem(nGarden));
  const QPoint target(garden.left() + 60, garden.top() + garden.height() / 4);
  const QPoint from = corner + QPoint(80, 60);
  const QPoint to = list->viewport()->mapToGlobal(target);
  for (int step = 1; step <= 10; ++step) MoveTo(from + (to - from) * step / 10);
  // The drop lands where the program last heard the pointer was; release only once that is here.
  QVERIFY(WaitFor([&] { return watcher.m_lastMove && (*watcher.m_lastMove - target).manhattanLength() <= 2; },
                  10000));
  Screenshot("5-dropping");
  Xdo({"mouseup", "1"});
  QVERIFY(WaitFor([&] { return list->topLevelItemCount() == 10; }, 10000));
  QCOMPARE(watcher.m_nDrops, 1);
  // The other program took the drop for a copy, and ends when told to.
  QVERIFY2(WaitFor([&] { return said.contains("dropped 1\n"); }, 10000), said.constData());
  source.closeWriteChannel();
  QVERIFY(WaitFor([&] { return source.state() == QProcess::NotRunning; }, 10000));
  QCOMPARE(source.exitCode(), 0);

  // In name order, at the row dropped on.
  m_afterDrop = Rows(list);
  QCOMPARE(m_afterDrop,
           QStringList({"flowers/yellow-flower.jpg", "flowers/fresh-flower.jpg", "holiday 2026/beach 1.jpg",
                        "holiday 2026/beach 2.jpg", "holiday 2026/Beach 10.jpg", "flowers/garden.jpg",
                        "ladybird.jpg", "storm.bmp", "aqua.jpg", "green-meadow.jpg"}));
  QVERIFY(m_pApp->View()->IsSheetModified());
  Screenshot("6-dropped");
}

void DesktopEndToEnd::undoAndRedoDrop() {
  CMainFrame* frame = m_pApp->MainFrame();
  CDragListCtrl* list = List();
  // Back in the program, a person clicks one of the new rows. A window manager would give the window
  // the keyboard then; Xvfb runs none, so the test asks the X server for it as one would.
  frame->activateWindow();
  QVERIFY(WaitFor([&] { return QApplication::activeWindow() == frame; }, 10000));
  MoveTo(RowPoint(list, 2));
  Xdo({"click", "1"});
  QVERIFY(WaitFor([&] { return list->topLevelItem(2)->isSelected() && list->hasFocus(); }, 5000));

  Xdo({"key", "ctrl+z"});
  QVERIFY(WaitFor([&] { return Rows(list) == m_beforeDrop; }, 10000));
  QCOMPARE(m_pApp->View()->WorkList().size(), std::size_t(7));

  Xdo({"key", "ctrl+shift+z"});
  QVERIFY(WaitFor([&] { return Rows(list) == m_afterDrop; }, 10000));
  QCOMPARE(m_pApp->View()->WorkList().size(), std::size_t(10));
}

void DesktopEndToEnd::sortByNameFromHeader() {
  CDragListCtrl* list = List();
  QHeaderView* header = list->header();
  ClickAt(header->viewport(), QPoint(header->sectionViewportPosition(0) + header->sectionSize(0) / 2,
                                     header->viewport()->height() / 2));
  // Natural order: folders and files by their letters, whatever their case, numbers by their value.
  const QStringList sorted = {"aqua.jpg",
                              "flowers/fresh-flower.jpg",
                              "flowers/garden.jpg",
                              "flowers/yellow-flower.jpg",
                              "green-meadow.jpg",
                              "holiday 2026/beach 1.jpg",
                              "holiday 2026/beach 2.jpg",
                              "holiday 2026/Beach 10.jpg",
                              "ladybird.jpg",
                              "storm.bmp"};
  QVERIFY2(WaitFor([&] { return Rows(list) == sorted; }, 10000), qPrintable(Rows(list).join(", ")));
  Screenshot("7-sorted");
  ApplyAndWait();
}

void DesktopEndToEnd::remakeChangedThumbnailsOnly() {
  const std::string thumbs = *m_pTmp / "gallery/photos/thumbs/";
  const std::vector<std::string> kept = {"aqua_th.jpg",           "flowers/fresh-flower_th.jpg",
                                         "flowers/garden_th.jpg", "flowers/yellow-flower_th.jpg",
                                         "ladybird_th.jpg",       "storm_th.jpg"};
  std::map<std::string, FileId> before;
  for (const std::string& name : kept) {
    before[name] = IdOf(thumbs + name);
    QVERIFY2(before[name].m_nModifiedNs >= 0, name.c_str());
  }
  CDragListCtrl* list = List();
  const QImage meadowRow = RowSquare(GrabScreen(), list, RowOf(list, "green-meadow.jpg"));
  QVERIFY(ShowsPicture(meadowRow));
  // The meadow was retouched since the last build: a new picture, newer than its thumbnail.
  const std::string meadow = *m_pTmp / "gallery/photos/green-meadow.jpg";
  const FileId oldMeadow = IdOf(thumbs + "green-meadow_th.jpg");
  const std::string oldMeadowBytes = ReadFile(thumbs + "green-meadow_th.jpg");
  std::filesystem::copy_file(g_strSource + "/examples/photos/ladybird.jpg", meadow,
                             std::filesystem::copy_options::overwrite_existing);
  std::filesystem::last_write_time(
      meadow, std::filesystem::last_write_time(thumbs + "green-meadow_th.jpg") + std::chrono::seconds(2));

  // File > Preferences with its keys; the choice made with the pointer, as a person does.
  QCOMPARE(ProgramSettings::Load().m_existing, ExistingThumbnails::kAsk);
  WhenModalOpens preferences([&](QDialog* dialog) {
    QVERIFY(qobject_cast<CPreferencesDialog*>(dialog));
    QVERIFY(QTest::qWaitForWindowExposed(dialog));
    auto* existing = dialog->findChild<QComboBox*>("existingThumbnails");
    QVERIFY(existing);
    ClickOn(existing);
    QAbstractItemView* choices = existing->view();
    QVERIFY(WaitFor([&] { return choices->isVisible(); }, 5000));
    QVERIFY(QTest::qWaitForWindowExposed(choices->window()));
    const QModelIndex changed = existing->model()->index(1, 0);
    QCOMPARE(changed.data().toString(), QString("Remake only those whose photo changed"));
    ClickAt(choices->viewport(), choices->visualRect(changed).center());
    QVERIFY(WaitFor([&] { return existing->currentIndex() == 1 && !choices->isVisible(); }, 5000));
    Screenshot("8-preferences");
    ClickOn(dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok));
    QVERIFY(WaitFor([&] { return !dialog->isVisible(); }, 5000));
    QCOMPARE(dialog->result(), int(QDialog::Accepted));
  });
  Xdo({"key", "ctrl+comma"});
  QVERIFY(WaitFor([&] { return preferences.Done(); }, 60000));
  if (QTest::currentTestFailed()) return;
  QCOMPARE(ProgramSettings::Load().m_existing, ExistingThumbnails::kRemakeChanged);

  // Any overwrite question would be a failure; it is noted and answered No so that the build ends.
  QStringList asked;
  QTimer questions;
  questions.setInterval(20);
  QObject::connect(&questions, &QTimer::timeout, [&] {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
      auto* question = qobject_cast<COverwriteDialog*>(widget);
      if (!question || !question->isVisible()) continue;
      QLabel* text = question->findChild<QLabel*>();
      asked << (text ? text->text() : question->windowTitle());
      question->reject();
    }
  });
  questions.start();
  QSignalSpy finished(m_pApp->View(), &CFolioweaveView::BuildFinished);
  ClickOn(Page()->ControlAs<QPushButton>(kIdGenerate));
  QVERIFY(WaitFor([&] { return finished.count() == 1; }, 120000));
  questions.stop();
  QVERIFY2(asked.isEmpty(), qPrintable(asked.join('\n')));

  for (const std::string& name : kept) QVERIFY2(IdOf(thumbs + name) == before.at(name), name.c_str());
  const FileId newMeadow = IdOf(thumbs + "green-meadow_th.jpg");
  QVERIFY(newMeadow.m_nModifiedNs >= 0);
  QVERIFY(!(newMeadow == oldMeadow));
  QVERIFY(ReadFile(thumbs + "green-meadow_th.jpg") != oldMeadowBytes);
  for (const char* name : {"beach 1_th.jpg", "beach 2_th.jpg", "Beach 10_th.jpg"})
    QVERIFY2(FileExists(thumbs + "holiday 2026/" + name), name);
  QCOMPARE(StatusText()->text(), "Gallery written to " + QString::fromStdString(thumbs));
  // The list shows the meadow's new picture too.
  QVERIFY(WaitFor(
      [&] {
        const QImage now = RowSquare(GrabScreen(), list, RowOf(list, "green-meadow.jpg"));
        return ShowsPicture(now) && now != meadowRow;
      },
      30000));
  Screenshot("9-generated-again");
}

void DesktopEndToEnd::saveAndClose() {
  CMainFrame* frame = m_pApp->MainFrame();
  Xdo({"key", "ctrl+s"});
  QVERIFY(WaitFor([&] { return !m_pApp->Document().IsModified(); }, 5000));
  CFolioweaveDoc saved;
  SilentLoadQuestions questions;
  std::string err;
  QVERIFY(saved.OnOpenDocument(m_strProject.toStdString(), questions, &err));
  QCOMPARE(saved.m_images.size(), std::size_t(10));
  QCOMPARE(saved.m_images.at(5).m_strPath, std::string("holiday 2026/beach 1.jpg"));
  QCOMPARE(saved.m_images.at(7).m_strPath, std::string("holiday 2026/Beach 10.jpg"));
  QVERIFY(frame->close());
}

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s SOURCE-DIR\n", argv[0]);
    return 2;
  }
  g_strSource = argv[1];
  // Settings and the thumbnail cache of this run only: a person's own stay untouched, and each run
  // starts as a first one.
  QTemporaryDir home;
  if (!home.isValid()) return 2;
  g_strCache = home.filePath("cache");
  qputenv("XDG_CACHE_HOME", g_strCache.toUtf8());
  qputenv("XDG_CONFIG_HOME", home.filePath("config").toUtf8());
  int qtArgc = 1;
  QApplication application(qtArgc, argv);
  DesktopEndToEnd test;
  return QTest::qExec(&test, 1, argv);
}

#include "desktop_e2e.moc"
