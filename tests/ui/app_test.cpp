// The application: start-up with a project, the caption, the recent-file list, File > New with the
// "Gallery Properties" dialog, the load questions as dialogs, the save gate and closing during a build.
#include <QCheckBox>
#include <QDir>
#include <QFileDialog>
#include <QLabel>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QSettings>
#include <QSignalSpy>
#include <QSplitter>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

#include "app/folioweave_app.h"
#include "app/main_frame.h"
#include "base/file_lock.h"
#include "base/file_system.h"
#include "base/global_memory.h"
#include "base/paths.h"
#include "pipeline_fixtures.h"
#include "test_support.h"
#include "ui/drag_list_ctrl.h"
#include "ui/gallery_sheet.h"
#include "ui/preferences_dialog.h"
#include "ui/thumb_page.h"
#include "ui_test_support.h"

using namespace fw;
using namespace fw::test;

namespace {

// A project of the given photos saved in dir as gallery.fwd.
QString MakeProject(const QString& dir, const std::vector<std::string>& photos) {
  // The folder must already exist. The document gets real JPEG files, entries relative to the
  // folder, and captions such as "caption a.jpg", which the caption tests later compare with what
  // is on disk.
  CFolioweaveDoc doc;
  std::string d = dir.toStdString() + "/";
  doc.m_strImageDir = d;
  doc.m_strThumbDir = d + "thumbs/";
  for (const std::string& p : photos) {
    MakeJpeg(d + p, 40, 30);
    doc.m_images.push_back({p, "caption " + p, ""});
  }
  std::string err;
  std::string path = d + "gallery.fwd";
  // QVERIFY returns without a value and so cannot be used in a function that returns a string; a
  // project that cannot be written ends the run instead.
  if (!doc.OnSaveDocument(path, &err)) qFatal("%s", err.c_str());
  return QString::fromStdString(path);
}

// Runs folioweave-cli with the arguments; its exit status, or -1 when it did not finish.
int RunCli(const QStringList& args) {
  QProcess cli;
  cli.start(QStringLiteral(FOLIOWEAVE_CLI), args);
  // waitForFinished() blocks without running the window's event loop, so an open window notices
  // what the command did only after this function has returned and the test processes events
  // again.
  if (!cli.waitForFinished(60000)) return -1;
  // A crashed process has no meaningful exit code, so it is reported as -1 too.
  return cli.exitStatus() == QProcess::NormalExit ? cli.exitCode() : -1;
}

// The caption of an image as the project file on disk holds it.
std::string CaptionOnDisk(const QString& project, const std::string& image) {
  // Loading into a separate document shows what was really saved, whatever the open window holds
  // in memory. The silent questions keep dialogs away, and a failure is returned as text so that
  // it appears in the failed comparison.
  CFolioweaveDoc doc;
  SilentLoadQuestions questions;
  std::string err;
  if (!doc.OnOpenDocument(project.toStdString(), questions, &err)) return "unreadable: " + err;
  for (const ImageEntry& entry : doc.m_images)
    if (entry.m_strPath == image) return entry.m_strCaption;
  return "no such image";
}

// Types a caption for the first image as a person does: select its row, type, select another.
void TypeCaption(CFolioweaveApp& app, const QString& text) {
  CThumbPage* page = app.View()->ThumbPage();
  page->List()->setCurrentItem(page->List()->topLevelItem(0));
  auto* field = qobject_cast<QPlainTextEdit*>(page->Control(kIdCaption));
  field->setPlainText(text);
  page->List()->setCurrentItem(page->List()->topLevelItem(1));
}

// The first argument stands for the program name, as in argv; without a file the application
// starts with a new gallery.
QStringList Args(const QString& file = {}) {
  QStringList args{"folioweave"};
  if (!file.isEmpty()) args << file;
  return args;
}

}  // namespace

class AppTest : public QObject {
  Q_OBJECT

 private slots:
  void init() { QSettings().clear(); }
  void startsWithNewGallery();
  void startsWithProjectListed();
  void movedProjectOpensModified();
  void recentFileListKeepsFour();
  void vanishedRecentEntryLeavesTheMenu();
  void newWithGalleryPropertiesLoadsDirectory();
  void newCancelledGivesDefaults();
  void toolbarNewGivesDefaults();
  void saveGateCancelKeepsGallery();
  void pendingEditsCountForTheGate();
  void versionWarningBox();
  void movedImageLocatedThroughDialog();
  void closingRefusedDuringBuild();
  void outsideCaptionIsNotErased_data();
  void outsideCaptionIsNotErased();
  void buildSaveFromTheShellIsNotOverwritten();
  void lockedProjectAsksToTryAgain();
  void commandsOffDuringBuild();
  void droppedProjectOpens();
  void acceleratorsAndToolbar();
  void acquiredImageKeepsTypedCaption();
  void preferencesOpenFromTheFileMenu();
  void statusBarSaysWhereTheGalleryWent();
  void windowFitsTheScreenAndKeepsItsGeometry();
  void dividerOfTheListComesBack();
};

void AppTest::startsWithNewGallery() {
  CFolioweaveApp app;
  QVERIFY(app.InitInstance(Args()));
  CMainFrame* frame = app.MainFrame();
  QVERIFY(frame->isVisible());
  // windowTitle() returns the raw text: [*] is Qt's placeholder, shown as an asterisk only while
  // the window is marked modified.
  QCOMPARE(frame->windowTitle(), QString("Untitled[*] - Folioweave Application"));
  QCOMPARE(app.Document().m_strImageDir, HomeDirectory());
  QCOMPARE(app.Document().m_strThumbDir, TemporaryDirectory());
  auto* sheet = frame->findChild<CGallerySheet*>();
  QCOMPARE(sheet->count(), 3);
  QCOMPARE(sheet->tabText(0), QString("Thumbnails"));
  QCOMPARE(sheet->tabText(1), QString("Image Options"));
  QCOMPARE(sheet->tabText(2), QString("HTML Options"));
  frame->close();
}

void AppTest::startsWithProjectListed() {
  QTemporaryDir tmp;
  QString project = MakeProject(tmp.path(), {"a.jpg", "b.jpg"});
  CFolioweaveApp app;
  QVERIFY(app.InitInstance(Args(project)));
  QCOMPARE(app.MainFrame()->windowTitle(), QString("gallery.fwd[*] - Folioweave Application"));
  QVERIFY(!app.MainFrame()->isWindowModified());
  CDragListCtrl* list = app.View()->ThumbPage()->List();
  QCOMPARE(list->topLevelItemCount(), 2);
  QCOMPARE(list->topLevelItem(1)->text(0), QString("b.jpg"));
  QCOMPARE(app.RecentFiles(), QStringList{project});
  QVERIFY(app.MainFrame()->Action(RecentFileCommand(1))->isVisible());
  app.MainFrame()->close();
}

void AppTest::movedProjectOpensModified() {
  QTemporaryDir tmp;
  QString copy = tmp.path() + "/copy";
  QVERIFY(QDir().mkpath(copy));
  QString source = QStringLiteral(FOLIOWEAVE_SOURCE_DIR "/examples");
  QVERIFY(QFile::copy(source + "/gallery.fwd", copy + "/gallery.fwd"));
  QDir().mkpath(copy + "/photos/flowers");
  for (const QString& f : QDir(source + "/photos").entryList(QDir::Files)) {
    QFile::copy(source + "/photos/" + f, copy + "/photos/" + f);
  }
  for (const QString& f : QDir(source + "/photos/flowers").entryList(QDir::Files)) {
    QFile::copy(source + "/photos/flowers/" + f, copy + "/photos/flowers/" + f);
  }
  CFolioweaveApp app;
  QVERIFY(app.InitInstance(Args(copy + "/gallery.fwd")));
  QVERIFY(app.Document().IsModified());
  QVERIFY(app.MainFrame()->isWindowModified());
  QCOMPARE(QString::fromStdString(app.Document().m_strImageDir), copy + "/photos/");
  QCOMPARE(app.View()->ThumbPage()->List()->topLevelItemCount(), 7);
  AnswerNextModal("No");
  QVERIFY(app.MainFrame()->close());
}

void AppTest::recentFileListKeepsFour() {
  QTemporaryDir tmp;
  QStringList projects;
  for (int i = 0; i < 5; ++i) {
    QString dir = tmp.path() + QString("/g%1").arg(i);
    QDir().mkpath(dir);
    projects << MakeProject(dir, {"a.jpg"});
  }
  {
    CFolioweaveApp app;
    QVERIFY(app.InitInstance(Args()));
    for (const QString& p : projects) QVERIFY(app.OpenDocumentFile(p));
    QCOMPARE(app.RecentFiles(), (QStringList{projects[4], projects[3], projects[2], projects[1]}));
    QVERIFY(app.OpenDocumentFile(projects[2]));
    QCOMPARE(app.RecentFiles().first(), projects[2]);
    QCOMPARE(app.RecentFiles().size(), 4);
    QCOMPARE(app.MainFrame()->Action(RecentFileCommand(1))->text(), "&1 " + projects[2]);
    app.MainFrame()->close();
  }
  QSettings settings("QuillmoorLabs", "Folioweave");
  QCOMPARE(settings.value("Recent File List/File1").toString(), projects[2]);
  QVERIFY(!settings.contains("Recent File List/File5"));
  // The next start shows the same list; its entries open their gallery.
  CFolioweaveApp again;
  QVERIFY(again.InitInstance(Args()));
  QCOMPARE(again.RecentFiles().size(), 4);
  again.MainFrame()->Action(RecentFileCommand(2))->trigger();
  QCOMPARE(again.PathName(), projects[4]);
  // An entry whose file has gone says so once and leaves the list.
  QVERIFY(QFile::remove(projects[3]));
  AnswerNextModal("OK");
  QVERIFY(!again.OpenRecentFile(projects[3]));
  QVERIFY(!again.RecentFiles().contains(projects[3]));
  QCOMPARE(again.RecentFiles().size(), 3);
  again.MainFrame()->close();
}

void AppTest::vanishedRecentEntryLeavesTheMenu() {
  QTemporaryDir tmp;
  QDir().mkpath(tmp.path() + "/kept");
  QDir().mkpath(tmp.path() + "/gone");
  QString kept = MakeProject(tmp.path() + "/kept", {});
  QString gone = MakeProject(tmp.path() + "/gone", {});
  CFolioweaveApp app;
  QVERIFY(app.InitInstance(Args()));
  QVERIFY(app.OpenDocumentFile(kept));
  QVERIFY(app.OpenDocumentFile(gone));
  QVERIFY(QFile::remove(gone));
  // The entry is chosen from the File menu, as a person does.
  QAction* entry = app.MainFrame()->Action(RecentFileCommand(1));
  QCOMPARE(entry->data().toString(), gone);
  QString text;
  AnswerNextModal("OK", nullptr, &text);
  entry->trigger();
  QVERIFY(text.contains(gone));
  QCOMPARE(app.RecentFiles(), QStringList{kept});
  QCOMPARE(entry->data().toString(), kept);
  QVERIFY(!app.MainFrame()->Action(RecentFileCommand(2))->isVisible());
  app.MainFrame()->close();
}

void AppTest::newWithGalleryPropertiesLoadsDirectory() {
  QTemporaryDir home;
  MakeJpeg(home.path().toStdString() + "/b.jpg", 8, 8);
  MakeBmp(home.path().toStdString() + "/a.bmp", 8, 8);
  qputenv("HOME", home.path().toUtf8());
  CFolioweaveApp app;
  QVERIFY(app.InitInstance(Args()));
  QString caption;
  AnswerNextModal("OK", &caption);
  app.MainFrame()->Action(kCmdNewGallery)->trigger();
  QCOMPARE(caption, QString("Gallery Properties"));
  std::string dir = home.path().toStdString() + "/";
  QCOMPARE(app.Document().m_strImageDir, dir);
  QCOMPARE(app.Document().m_strThumbDir, dir + "thumbs/");
  QCOMPARE(app.View()->ThumbPage()->List()->topLevelItemCount(), 2);
  QCOMPARE(app.View()->ThumbPage()->List()->topLevelItem(0)->text(0), QString("a.bmp"));
  app.MainFrame()->close();
}

void AppTest::newCancelledGivesDefaults() {
  QTemporaryDir home;
  // There is a photo to find, so an empty list after Cancel shows that the folder was not loaded.
  MakeJpeg(home.path().toStdString() + "/b.jpg", 8, 8);
  qputenv("HOME", home.path().toUtf8());
  CFolioweaveApp app;
  QVERIFY(app.InitInstance(Args()));
  AnswerNextModal("Cancel");
  app.MainFrame()->Action(kCmdNewGallery)->trigger();
  QCOMPARE(app.Document().m_strThumbDir, TemporaryDirectory());
  QVERIFY(app.Document().m_images.empty());
  app.MainFrame()->close();
}

void AppTest::toolbarNewGivesDefaults() {
  QTemporaryDir home;
  qputenv("HOME", home.path().toUtf8());
  CFolioweaveApp app;
  QVERIFY(app.InitInstance(Args()));
  AnswerNextModal("OK");
  app.MainFrame()->Action(kCmdNewGallery)->trigger();
  QCOMPARE(app.Document().m_strThumbDir, home.path().toStdString() + "/thumbs/");
  // No answer is armed: this command gives a new gallery without the dialog. The thumbnail
  // directory moves from the home folder's thumbs/ back to the temporary one, which shows that the
  // earlier choice is not carried over.
  app.MainFrame()->Action(kCmdFileNew)->trigger();
  QCOMPARE(app.Document().m_strThumbDir, TemporaryDirectory());
  app.MainFrame()->close();
}

void AppTest::saveGateCancelKeepsGallery() {
  QTemporaryDir tmp;
  QString project = MakeProject(tmp.path(), {"a.jpg"});
  CFolioweaveApp app;
  QVERIFY(app.InitInstance(Args(project)));
  // The flag is set by hand; the question depends on it and not on what has changed.
  app.Document().SetModifiedFlag(true);
  QString text;
  AnswerNextModal("Cancel", nullptr, &text);
  app.MainFrame()->Action(kCmdFileNew)->trigger();
  QCOMPARE(text, QString("Save changes to gallery.fwd?"));
  QCOMPARE(app.Document().m_images.size(), size_t(1));
  QCOMPARE(app.PathName(), project);
  // Yes saves, then the new gallery comes.
  app.Document().m_strTitle = "Saved title";
  // The cancelled command left the document modified, so the same question comes again.
  AnswerNextModal("Yes");
  app.MainFrame()->Action(kCmdFileNew)->trigger();
  QVERIFY(app.Document().m_images.empty());
  // Read back from disk into another document, since the window now holds the new gallery.
  CFolioweaveDoc reloaded;
  SilentLoadQuestions q;
  std::string err;
  QVERIFY(reloaded.OnOpenDocument(project.toStdString(), q, &err));
  QCOMPARE(reloaded.m_strTitle, std::string("Saved title"));
  app.MainFrame()->close();
}

void AppTest::pendingEditsCountForTheGate() {
  QTemporaryDir tmp;
  QString project = MakeProject(tmp.path(), {"a.jpg"});
  CFolioweaveApp app;
  QVERIFY(app.InitInstance(Args(project)));
  // Only the view is marked, as when something was typed but not yet applied to the document. The
  // gate has to look at both: with the document's flag alone this edit would be lost without a
  // question.
  app.View()->MarkModified();
  QVERIFY(!app.Document().IsModified());
  QString text;
  AnswerNextModal("Cancel", nullptr, &text);
  // Cancel makes close() return false and the window stays, so it can be closed again below with
  // another answer.
  QVERIFY(!app.MainFrame()->close());
  QCOMPARE(text, QString("Save changes to gallery.fwd?"));
  AnswerNextModal("No");
  QVERIFY(app.MainFrame()->close());
}

void AppTest::versionWarningBox() {
  QTemporaryDir tmp;
  QString project = MakeProject(tmp.path(), {"a.jpg"});
  // The saved file is altered as raw bytes, and the rest of it stays valid.
  std::string bytes = ReadFile(project.toStdString());
  bytes[4] = 6;  // version 1.6, with an empty settings block
  bytes.append(4, '\0');
  WriteFile(project.toStdString(), bytes);
  CFolioweaveApp app;
  QVERIFY(app.InitInstance(Args()));
  QString caption;
  QString text;
  AnswerNextModal("OK", &caption, &text);
  QVERIFY(app.OpenDocumentFile(project));
  QCOMPARE(caption, QString("Version Warning"));
  QVERIFY(text.startsWith(
      "Attempting to read newer Folioweave file version.\nDownload the latest version from "));
  // The warning does not stop the load: the images are there after OK.
  QCOMPARE(app.Document().m_images.size(), size_t(1));
  app.MainFrame()->close();
}

void AppTest::movedImageLocatedThroughDialog() {
  QTemporaryDir tmp;
  QString project = MakeProject(tmp.path(), {"a.jpg"});
  QString elsewhere = tmp.path() + "/elsewhere";
  QDir().mkpath(elsewhere);
  // Moved after saving, so the project still names a.jpg in its old place and loading has to ask
  // for it.
  QVERIFY(QFile::rename(tmp.path() + "/a.jpg", elsewhere + "/a.jpg"));
  CFolioweaveApp app;
  QVERIFY(app.InitInstance(Args()));
  QString initial;
  // The file dialog needs a file chosen and not just a button pressed, so a timer works it from
  // inside its own event loop.
  auto* timer = new QTimer(this);
  connect(timer, &QTimer::timeout, [&] {
    auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
    if (!dialog) return;
    // Stopped at once: the callback refers to local variables and must not run again after they
    // are gone.
    timer->stop();
    initial = dialog->selectedFiles().value(0);
    dialog->setDirectory(elsewhere);
    dialog->selectFile(elsewhere + "/a.jpg");
    // accept() is protected in QFileDialog but public in QDialog, hence the cast.
    static_cast<QDialog*>(dialog)->accept();
  });
  timer->start(20);
  QVERIFY(app.OpenDocumentFile(project));
  QVERIFY(initial.endsWith("a.jpg"));
  // Inside the image directory, so stored relative to it.
  QCOMPARE(QString::fromStdString(app.Document().m_images.at(0).m_strPath), QString("elsewhere/a.jpg"));
  // The new path differs from the one on disk, so the project has an unsaved change.
  QVERIFY(app.Document().IsModified());
  AnswerNextModal("No");
  app.MainFrame()->close();
}

void AppTest::closingRefusedDuringBuild() {
  QTemporaryDir tmp;
  QString project = MakeProject(tmp.path(), {"a.jpg", "b.jpg"});
  // A thumbnail that already exists makes the build stop at a "Warning" question, which gives the
  // test a moment when the build is certain to be under way.
  MakeJpeg(tmp.path().toStdString() + "/thumbs/a_th.jpg", 4, 4);
  CFolioweaveApp app;
  QVERIFY(app.InitInstance(Args(project)));
  bool bRefused = false;
  bool bOpenRefused = false;
  QString said;
  auto* timer = new QTimer(this);
  connect(timer, &QTimer::timeout, [&] {
    QWidget* modal = QApplication::activeModalWidget();
    // Ticks before the warning appears, or while another box is up, do nothing.
    if (!modal || modal->windowTitle() != "Warning") return;
    timer->stop();
    // The build waits for this answer: the window stays, says why, and no other gallery can come.
    AnswerNextModal("OK", nullptr, &said);
    bRefused = !app.MainFrame()->close();
    // Opening, Save and Save As must each return false. No answer is armed for a box here, so the
    // refusals are expected to be silent, unlike that of close().
    bOpenRefused = !app.OpenDocumentFile(project) && !app.OnFileSave() && !app.OnFileSaveAs();
    // A triggered action returns nothing; that it did nothing is seen from the two images still
    // present after the build.
    app.MainFrame()->Action(kCmdFileNew)->trigger();
    modal->findChild<QPushButton*>("no")->click();
  });
  timer->start(10);
  // The spy is connected before the build starts, so that the signal cannot be missed.
  QSignalSpy finished(app.View(), &CFolioweaveView::BuildFinished);
  app.View()->OnGenerate();
  QVERIFY(WaitFor([&] { return finished.count() == 1; }));
  QVERIFY(bRefused);
  QVERIFY(said.startsWith("The gallery is being built."));
  QVERIFY(bOpenRefused);
  QCOMPARE(app.Document().m_images.size(), size_t(2));
  // With the build over nothing holds the window any longer, so the same call now succeeds.
  QVERIFY(app.MainFrame()->close());
}

// One place sets what may be used: the commands that would replace or save the document, and
// Acquire, are off while a build runs and back afterwards.
void AppTest::commandsOffDuringBuild() {
  QTemporaryDir tmp;
  QString project = MakeProject(tmp.path(), {"a.jpg", "b.jpg"});
  MakeJpeg(tmp.path().toStdString() + "/thumbs/a_th.jpg", 4, 4);
  CFolioweaveApp app;
  QVERIFY(app.InitInstance(Args(project)));
  // As if the scanner probe had found a source, once the real one (in the background) is over.
  QVERIFY(WaitFor([&] { return !app.Twain().ProbePending(); }, 60000));
  app.Twain().SetAvailableForTest(true);
  app.MainFrame()->UpdateActions();
  const std::vector<CommandName> commands = {kCmdNewGallery, kCmdFileNew,    kCmdFileOpen,
                                             kCmdFileSave,   kCmdFileSaveAs, kCmdAcquire};
  auto enabled = [&] {
    QStringList on;
    for (CommandName command : commands)
      if (app.MainFrame()->Action(command)->isEnabled()) on << app.MainFrame()->Action(command)->objectName();
    return on;
  };
  const QStringList all = enabled();
  QCOMPARE(all.size(), int(commands.size()));
  QStringList during;
  bool bSheetOff = false;
  auto* timer = new QTimer(this);
  connect(timer, &QTimer::timeout, [&] {
    QWidget* modal = QApplication::activeModalWidget();
    if (!modal || modal->windowTitle() != "Warning") return;
    timer->stop();
    during = enabled();
    bSheetOff = !app.View()->ThumbPage()->Control(kIdAdd)->isEnabled();
    modal->findChild<QPushButton*>("no")->click();
  });
  timer->start(10);
  QSignalSpy finished(app.View(), &CFolioweaveView::BuildFinished);
  app.View()->OnGenerate();
  QVERIFY(WaitFor([&] { return finished.count() == 1; }));
  QCOMPARE(during, QStringList());
  QVERIFY(bSheetOff);
  QCOMPARE(enabled(), all);
  QVERIFY(app.View()->ThumbPage()->Control(kIdAdd)->isEnabled());
  app.Twain().SetAvailableForTest(false);
}

void AppTest::outsideCaptionIsNotErased_data() {
  QTest::addColumn<QString>("atNotice");       // the answer when the change is noticed
  QTest::addColumn<QString>("atSave");         // the answer when the window then saves ("" when not asked)
  QTest::addColumn<QString>("captionOnDisk");  // of b.jpg, which the command line captioned
  QTest::addColumn<bool>("bSaved");
  // Reloading takes the outside caption and leaves nothing to save, so the second question is not
  // reached.
  QTest::newRow("reload when noticed") << "reload"
                                       << ""
                                       << "From the shell" << false;
  // Overwrite writes the window's whole document: a.jpg gets the typed caption, and b.jpg returns
  // to the one the window had loaded.
  QTest::newRow("keep, then overwrite at the save") << "keep"
                                                    << "overwrite"
                                                    << "caption b.jpg" << true;
  // Choosing reload at the save drops the typed caption, and the save reports false because
  // nothing was written.
  QTest::newRow("keep, then reload at the save") << "keep"
                                                 << "reload"
                                                 << "From the shell" << false;
  // Cancel writes nothing either, but unlike reload it keeps the typed caption in the window as an
  // unsaved change.
  QTest::newRow("keep, then cancel the save") << "keep"
                                              << "Cancel"
                                              << "From the shell" << false;
}

// A caption given on the command line while the window has the project open: the window notices it
// and never overwrites it without asking.
void AppTest::outsideCaptionIsNotErased() {
  QFETCH(QString, atNotice);
  QFETCH(QString, atSave);
  QFETCH(QString, captionOnDisk);
  QFETCH(bool, bSaved);
  QTemporaryDir tmp;
  QString project = MakeProject(tmp.path(), {"a.jpg", "b.jpg"});
  CFolioweaveApp app;
  QVERIFY(app.InitInstance(Args(project)));
  QCOMPARE(RunCli({"caption", project, "b.jpg", "From the shell"}), 0);
  QString noticed;
  // The command has already finished, but the window has had no chance to react: events run only
  // in the WaitFor below, so the answer is armed in time.
  AnswerNextModal(atNotice, nullptr, &noticed);
  QVERIFY(WaitFor([&] { return !noticed.isEmpty(); }));
  QCOMPARE(noticed, QString("gallery.fwd has been changed by another program."));
  if (atNotice == "reload") {
    QCOMPARE(app.Document().m_images.at(1).m_strCaption, std::string("From the shell"));
    QVERIFY(!app.Document().IsModified());
  } else {
    // Keep leaves the window's own data alone; the outside caption has not been merged in.
    QCOMPARE(app.Document().m_images.at(1).m_strCaption, std::string("caption b.jpg"));
    TypeCaption(app, "Typed here");
    QString asked;
    AnswerNextModal(atSave, nullptr, &asked);
    QCOMPARE(app.OnFileSave(), bSaved);
    QCOMPARE(asked,
             QString("gallery.fwd has been changed by another program since it was opened or saved here."));
    // Only Cancel leaves edits behind. Overwrite has saved them and reload has thrown them away.
    QCOMPARE(app.Document().IsModified() || app.View()->IsSheetModified(), atSave == "Cancel");
  }
  // The typed caption reaches the disk only through overwrite; in the other rows a.jpg keeps the
  // caption it was made with.
  QCOMPARE(QString::fromStdString(CaptionOnDisk(project, "a.jpg")),
           QString(atSave == "overwrite" ? "Typed here" : "caption a.jpg"));
  QCOMPARE(QString::fromStdString(CaptionOnDisk(project, "b.jpg")), captionOnDisk);
  // An answer is armed only for the row in which closing will ask.
  if (atSave == "Cancel") AnswerNextModal("No");
  QVERIFY(app.MainFrame()->close());
}

// A build --save from the command line rewrites the project (it was moved, so loading relocated it)
// while the window holds edits: the window's save asks, and overwrites only when told to.
void AppTest::buildSaveFromTheShellIsNotOverwritten() {
  QTemporaryDir tmp;
  QVERIFY(QDir().mkpath(tmp.path() + "/old"));
  MakeProject(tmp.path() + "/old", {"a.jpg", "b.jpg"});
  // The project still holds the paths of the old folder. The rename comes before the window opens
  // it, so both the window and the command load it from its new place.
  QVERIFY(QDir().rename(tmp.path() + "/old", tmp.path() + "/new"));
  QString project = tmp.path() + "/new/gallery.fwd";
  CFolioweaveApp app;
  QVERIFY(app.InitInstance(Args(project)));
  // Typed before the command runs, so the window has an edit to lose when the file changes
  // underneath it.
  TypeCaption(app, "Typed here");
  QCOMPARE(RunCli({"build", project, "--save"}), 0);
  QString noticed;
  // Keep holds on to the edit but does not settle the conflict: the save below has to ask once
  // more before it replaces the command's version.
  AnswerNextModal("keep", nullptr, &noticed);
  QVERIFY(WaitFor([&] { return !noticed.isEmpty(); }));
  QString asked;
  AnswerNextModal("overwrite", nullptr, &asked);
  QVERIFY(app.OnFileSave());
  QVERIFY(asked.startsWith("gallery.fwd has been changed by another program"));
  QCOMPARE(QString::fromStdString(CaptionOnDisk(project, "a.jpg")), QString("Typed here"));
  QVERIFY(app.MainFrame()->close());
}

// While a command holds the project's lock (build --save holds it for the whole build), the window
// neither waits nor saves over it: it says so and lets the person try again.
void AppTest::lockedProjectAsksToTryAgain() {
  QTemporaryDir tmp;
  QString project = MakeProject(tmp.path(), {"a.jpg", "b.jpg"});
  CFolioweaveApp app;
  QVERIFY(app.InitInstance(Args(project)));
  TypeCaption(app, "Typed here");
  // The test holds the lock itself, in place of a running command, and so decides exactly when it
  // is released.
  FileLock command;
  std::string why;
  QCOMPARE(command.Lock(project.toStdString(), false, &why), FileLock::Result::kLocked);
  QString said;
  AnswerNextModal("Cancel", nullptr, &said);
  QVERIFY(!app.OnFileSave());
  QVERIFY(said.startsWith("gallery.fwd is being changed by another program"));
  // The refused save must not have touched the file.
  QCOMPARE(QString::fromStdString(CaptionOnDisk(project, "a.jpg")), QString("caption a.jpg"));
  // Nothing typed is lost: applied, not saved.
  QVERIFY(app.Document().IsModified());
  QCOMPARE(app.Document().m_images.at(0).m_strCaption, std::string("Typed here"));
  // The command ends while the question is up; Try Again then saves.
  auto* timer = new QTimer(this);
  connect(timer, &QTimer::timeout, [&] {
    QWidget* modal = QApplication::activeModalWidget();
    if (!modal) return;
    timer->stop();
    // Released before the click, since trying again with the lock still held would only bring the
    // same question back.
    command.Unlock();
    // Button texts may contain an & for the keyboard shortcut, so it is removed before comparing.
    for (QAbstractButton* b : modal->findChildren<QAbstractButton*>())
      if (b->text().remove('&') == "Try Again") b->click();
  });
  timer->start(10);
  QVERIFY(app.OnFileSave());
  // The lock is released only in the timer's callback, so this shows that the question really came
  // up and the save did not simply go past the lock.
  QVERIFY(!command.IsLocked());
  QCOMPARE(QString::fromStdString(CaptionOnDisk(project, "a.jpg")), QString("Typed here"));
  QVERIFY(app.MainFrame()->close());
}

void AppTest::droppedProjectOpens() {
  QTemporaryDir tmp;
  QString project = MakeProject(tmp.path(), {"a.jpg", "b.jpg", "c.jpg"});
  CFolioweaveApp app;
  QVERIFY(app.InitInstance(Args()));
  QMimeData data;
  data.setUrls({QUrl::fromLocalFile(project)});
  QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(app.MainFrame(), &enter);
  QVERIFY(enter.isAccepted());
  QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(app.MainFrame(), &drop);
  QCOMPARE(app.PathName(), project);
  QCOMPARE(app.View()->ThumbPage()->List()->topLevelItemCount(), 3);
  app.MainFrame()->close();
}

void AppTest::acceleratorsAndToolbar() {
  CFolioweaveApp app;
  QVERIFY(app.InitInstance(Args()));
  CMainFrame* frame = app.MainFrame();
  QCOMPARE(frame->Action(kCmdNewGallery)->shortcut(), QKeySequence("Ctrl+N"));
  QCOMPARE(frame->Action(kCmdFileOpen)->shortcut(), QKeySequence("Ctrl+O"));
  QCOMPARE(frame->Action(kCmdFileSave)->shortcut(), QKeySequence("Ctrl+S"));
  QCOMPARE(frame->Action(kCmdHelp)->shortcut(), QKeySequence("F1"));
  QCOMPARE(frame->Action(kCmdContextHelp)->shortcut(), QKeySequence("Shift+F1"));
  QList<QAction*> tools = frame->findChild<QToolBar*>()->actions();
  QCOMPARE(tools.size(), 6);
  QCOMPARE(tools[0], frame->Action(kCmdFileNew));
  QCOMPARE(tools[1], frame->Action(kCmdFileOpen));
  QCOMPARE(tools[2], frame->Action(kCmdFileSave));
  QVERIFY(tools[3]->isSeparator());
  QCOMPARE(tools[4], frame->Action(kCmdAppAbout));
  QCOMPARE(tools[5], frame->Action(kCmdContextHelp));
  QCOMPARE(frame->Action(kCmdAcquire)->statusTip(), QString("Acquire an image using the TWAIN interface"));
  // Every command is named by a word, which is its action's object name.
  QCOMPARE(frame->Action(kCmdFileNew)->objectName(), QString("newDefaultGallery"));
  QCOMPARE(frame->Action(RecentFileCommand(4))->objectName(), QString("recentFile4"));
  QVERIFY(!frame->Action("cmd57600"));
  // Ctrl+S reaches the frame while the focus is inside a page: a new gallery asks where to save.
  QVERIFY(QTest::qWaitForWindowExposed(frame));
  app.View()->ThumbPage()->Control(kIdBrowse)->setFocus();
  QString caption;
  AnswerNextModal("Cancel", &caption);
  QTest::keyClick(app.View()->ThumbPage()->Control(kIdBrowse), Qt::Key_S, Qt::ControlModifier);
  QCOMPARE(caption, QString("Save As"));
  frame->close();
}

void AppTest::acquiredImageKeepsTypedCaption() {
  QTemporaryDir tmp;
  QString project = MakeProject(tmp.path(), {"a.jpg", "b.jpg"});
  CFolioweaveApp app;
  QVERIFY(app.InitInstance(Args(project)));
  CThumbPage* page = app.View()->ThumbPage();
  page->List()->topLevelItem(1)->setSelected(true);
  page->CaptionField()->selectAll();
  QTest::keyClicks(page->CaptionField(), "Typed");
  // A 4 x 2 24-bit DIB, as a scanner hands it over.
  std::vector<uint8_t> dib(40 + 2 * 12, 0x80);
  const int32_t head[] = {40, 4, 2};
  std::memcpy(dib.data(), head, sizeof(head));
  dib[12] = 1;
  dib[13] = 0;
  dib[14] = 24;
  std::fill(dib.begin() + 15, dib.begin() + 40, 0);
  GlobalHandle handle = GlobalAlloc(dib.size());
  std::memcpy(GlobalLock(handle), dib.data(), dib.size());
  GlobalUnlock(handle);
  AnswerNextModal("OK");
  app.MainFrame()->OnImageAcquired(handle);
  const ImageList& list = app.View()->WorkList();
  QCOMPARE(int(list.size()), 3);
  QCOMPARE(list[2].m_strPath, std::string("img0.jpg"));
  QCOMPARE(list[1].m_strCaption, std::string("Typed"));
  AnswerNextModal("No");
  app.MainFrame()->close();
}

// File > Preferences shows the stored settings, and OK stores what it shows.
void AppTest::preferencesOpenFromTheFileMenu() {
  CFolioweaveApp app;
  QVERIFY(app.InitInstance(Args()));
  QAction* command = app.MainFrame()->Action(kCmdPreferences);
  QVERIFY(command);
  QCOMPARE(command->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Comma));
  ProgramSettings chosen;
  chosen.m_bOpenFolder = true;
  chosen.m_existing = ExistingThumbnails::kRemakeAll;
  chosen.Save();
  bool bShown = false;
  QTimer::singleShot(0, [&] {
    auto* dialog = qobject_cast<CPreferencesDialog*>(QApplication::activeModalWidget());
    if (!dialog) return;
    bShown = dialog->Settings() == chosen;
    dialog->findChild<QCheckBox*>("fast")->click();
    dialog->accept();
  });
  command->trigger();
  QVERIFY(bShown);
  chosen.m_bFast = true;
  QVERIFY(ProgramSettings::Load() == chosen);
}

// After Generate the status bar names the folder the pages went to, and its button opens it; a
// gallery opened after that clears the message.
void AppTest::statusBarSaysWhereTheGalleryWent() {
  QTemporaryDir tmp;
  QString project = MakeProject(tmp.path(), {"a.jpg"});
  CFolioweaveApp app;
  QVERIFY(app.InitInstance(Args(project)));
  QStringList opened;
  app.View()->SetPageOpener([&](const QString& path) { opened << path; });
  auto* ready = app.MainFrame()->findChild<QLabel*>("readyPane");
  auto* open = app.MainFrame()->findChild<QToolButton*>("openGalleryFolder");
  QVERIFY(ready && open);
  QCOMPARE(ready->text(), QString("Ready"));
  QVERIFY(open->isHidden());
  QSignalSpy finished(app.View(), &CFolioweaveView::BuildFinished);
  app.View()->OnGenerate();
  QVERIFY(WaitFor([&] { return finished.count() == 1; }));
  const QString folder = tmp.path() + "/thumbs/";
  QCOMPARE(ready->text(), "Gallery written to " + folder);
  QVERIFY(!open->isHidden());
  QVERIFY(opened.isEmpty());
  open->click();
  QCOMPARE(opened, QStringList{folder});

  QTemporaryDir other;
  QVERIFY(app.OpenDocumentFile(MakeProject(other.path(), {"b.jpg"})));
  QCOMPARE(ready->text(), QString("Ready"));
  QVERIFY(open->isHidden());
}

// The first start uses most of the screen; a size the person chose comes back at the next start.
void AppTest::windowFitsTheScreenAndKeepsItsGeometry() {
  QSize chosen;
  {
    CFolioweaveApp app;
    QVERIFY(app.InitInstance(Args()));
    CMainFrame* frame = app.MainFrame();
    // The available geometry leaves out panels and docks, so the bounds hold on desktops that
    // reserve space.
    const QSize screen = frame->screen()->availableGeometry().size();
    QVERIFY2(frame->width() >= screen.width() * 3 / 4 && frame->height() >= screen.height() * 3 / 4,
             qPrintable(QString("%1x%2 on %3x%4")
                            .arg(frame->width())
                            .arg(frame->height())
                            .arg(screen.width())
                            .arg(screen.height())));
    QVERIFY(frame->width() <= screen.width() && frame->height() <= screen.height());
    // An uneven size that the program is unlikely to choose itself: 1920 x 1080 gives 977 x 549.
    // It is raised to the minimum size hint where needed, because the window could not shrink
    // below that.
    chosen = QSize(screen.width() / 2 + 17, screen.height() / 2 + 9).expandedTo(frame->minimumSizeHint());
    frame->resize(chosen);
    // The window system may apply a resize later, so the size is waited for before closing stores
    // it.
    QVERIFY(WaitFor([&] { return frame->size() == chosen; }));
    QVERIFY(frame->close());
  }
  QVERIFY(QSettings().contains("MainWindow/Geometry"));
  // The first application object is gone by now, so the size can only come from the stored
  // settings.
  CFolioweaveApp again;
  QVERIFY(again.InitInstance(Args()));
  QCOMPARE(again.MainFrame()->size(), chosen);
}

// The divider between the list and the caption area is where the person left it at the next start.
void AppTest::dividerOfTheListComesBack() {
  QList<int> chosen;
  {
    CFolioweaveApp app;
    QVERIFY(app.InitInstance(Args()));
    CThumbPage* page = app.MainFrame()->findChild<CThumbPage*>();
    QVERIFY(WaitFor([&] { return page->Splitter() && page->Splitter()->isVisible(); }));
    QSplitter* splitter = page->Splitter();
    const QList<int> sizes = splitter->sizes();
    QCOMPARE(sizes.size(), 2);
    const int total = sizes[0] + sizes[1];
    // The caption area as small as it goes, as a person drags the divider down.
    splitter->setSizes({total, 0});
    chosen = splitter->sizes();
    QVERIFY(chosen != sizes);
    QVERIFY(app.MainFrame()->close());
  }
  QVERIFY(QSettings().contains("MainWindow/ThumbnailSplitter"));
  CFolioweaveApp again;
  QVERIFY(again.InitInstance(Args()));
  CThumbPage* page = again.MainFrame()->findChild<CThumbPage*>();
  QVERIFY(WaitFor([&] { return page->Splitter() && page->Splitter()->sizes() == chosen; }));
}

// As the class is defined here and not in a header, its moc output has to be included after it.
QTEST_MAIN(AppTest)
#include "app_test.moc"
