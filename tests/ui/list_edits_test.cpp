// The undo history of the Thumbnails page's list: every kind of edit is one step that Undo takes
// back and Redo makes again, whole (paths, captions, groups and order).
#include "ui/list_edits.h"

#include <sys/stat.h>
#include <utime.h>

#include <QApplication>
#include <QDir>
#include <QDropEvent>
#include <QFile>
#include <QHeaderView>
#include <QLineEdit>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QTest>
#include <QTimer>
#include <QUrl>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>

#include "document/folioweave_doc.h"
#include "ui/drag_list_ctrl.h"
#include "ui/folioweave_view.h"
#include "ui/html_options_page.h"
#include "ui/html_thumb_page.h"
#include "ui/thumb_page.h"
#include "ui_test_support.h"

using namespace fw;
using namespace fw::test;

class ListEditsTest : public QObject {
  Q_OBJECT

 private slots:
  void undoAndRedoEveryEdit_data();
  void undoAndRedoEveryEdit();
  void aCaptionBeingTypedIsAStepBeforeUndo();
  void loadingStartsANewHistory();
  void dropOnTheList_data();
  void dropOnTheList();
  void applyIsOneStepOfTheHistory();
  void undoingAnApplyAfterASaveLeavesTheDocumentModified();
  void settingsNotAppliedAreAStepBeforeTheNextEdit();
  void sortByTimeReadsOffTheUiThread_data();
  void sortByTimeReadsOffTheUiThread();
};

namespace {

// A gallery out of name order, with captions and a group: img10, img9, Ærø, b.
void Fill(ViewFixture& f) {
  f.UseGallery({"img10.jpg", "img9.jpg", "Ærø.jpg", "b.jpg"});
  f.m_doc.m_images[0].m_strCaption = "ten";
  f.m_doc.m_images[1].m_strGroup = "G";
  // Runs last because it loads the working list from the document. The caption and the group have
  // to be in m_images by then, or the snapshots would lack them.
  f.m_pView->OnInitialUpdate();
}

// One string per entry, path|caption|group, so that a single comparison covers the order and all
// three fields. An entry without a caption but with a group reads "img9.jpg||G".
QStringList Paths(const ImageList& list) {
  QStringList paths;
  for (const ImageEntry& e : list)
    paths << QString::fromStdString(e.m_strPath + "|" + e.m_strCaption + "|" + e.m_strGroup);
  return paths;
}

// Sets access and modification time alike, in seconds. A QCOMPARE that fails here leaves only this
// helper; the calling test runs on, already marked as failed.
void SetFileTime(const std::string& path, time_t when) {
  utimbuf times{when, when};
  QCOMPARE(::utime(path.c_str(), &times), 0);
}

}  // namespace

// The first column picks the branch in undoAndRedoEveryEdit. A row whose word has no branch there
// makes no edit and fails on the step count.
void ListEditsTest::undoAndRedoEveryEdit_data() {
  QTest::addColumn<QString>("edit");
  QTest::addColumn<QStringList>("after");  // path|caption|group per entry
  QTest::newRow("add") << "add"
                       << QStringList{"img10.jpg|ten|", "img9.jpg||G", "Ærø.jpg||", "b.jpg||", "new.jpg||"};
  QTest::newRow("remove") << "remove" << QStringList{"img10.jpg|ten|", "b.jpg||"};
  QTest::newRow("delete key") << "delete" << QStringList{"img10.jpg|ten|", "Ærø.jpg||", "b.jpg||"};
  QTest::newRow("group") << "group"
                         << QStringList{"img10.jpg|ten|Trip", "img9.jpg||G", "Ærø.jpg||", "b.jpg||"};
  QTest::newRow("caption") << "caption"
                           << QStringList{"img10.jpg|ten|", "img9.jpg||G", "Ærø.jpg|island|", "b.jpg||"};
  // Row 0 is dropped on row 2 and lands below it, so img10 ends up third, behind Ærø.
  QTest::newRow("move") << "move" << QStringList{"img9.jpg||G", "Ærø.jpg||", "img10.jpg|ten|", "b.jpg||"};
  // Digits compare as numbers, so img9 comes before img10, and Ærø sorts ahead of b. A plain byte
  // comparison would get both wrong.
  QTest::newRow("sort by name") << "sortName"
                                << QStringList{"Ærø.jpg||", "b.jpg||", "img9.jpg||G", "img10.jpg|ten|"};
  QTest::newRow("header click") << "header"
                                << QStringList{"Ærø.jpg||", "b.jpg||", "img9.jpg||G", "img10.jpg|ten|"};
  // Oldest first, by the times the test gives the files: b 1000, Ærø 2000, img10 3000, img9 4000.
  QTest::newRow("sort by file time") << "sortTime"
                                     << QStringList{"b.jpg||", "Ærø.jpg||", "img10.jpg|ten|", "img9.jpg||G"};
}

void ListEditsTest::undoAndRedoEveryEdit() {
  QFETCH(QString, edit);
  QFETCH(QStringList, after);
  ViewFixture f;
  Fill(f);
  CThumbPage& page = *f.m_pView->ThumbPage();
  CDragListCtrl* list = page.List();
  const QStringList before = Paths(f.m_pView->WorkList());
  if (edit == "add") {
    f.m_chosenFiles = {QString::fromStdString(f.MakePhoto("new.jpg"))};
    f.Click(0, kIdAdd);
  } else if (edit == "remove") {
    f.SelectRows({1, 2});
    f.Click(0, kIdRemove);
  } else if (edit == "delete") {
    f.SelectRows({1});
    list->setFocus();
    QTest::keyClick(list, Qt::Key_Delete);
  } else if (edit == "group") {
    f.SelectRows({0});
    f.m_chosenGroup = QStringLiteral("Trip");
    f.Click(0, kIdGroup);
  } else if (edit == "caption") {
    f.SelectRows({2});
    page.CaptionField()->setPlainText(QStringLiteral("island"));
    // Another row chosen in place of it: the text goes into its photo.
    list->selectionModel()->select(list->model()->index(3, 0),
                                   QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
  } else if (edit == "move") {
    f.SelectRows({0});
    QVERIFY(list->BeginDrag(list->visualItemRect(list->topLevelItem(0)).center()));
    list->HighlightRow(2);
    list->Drop();
    QVERIFY(WaitFor([&] { return page.Edits().Stack().count() == 1; }));
  } else if (edit == "sortName") {
    page.OnSort(ListOrder::kName);
  } else if (edit == "header") {
    QHeaderView* header = list->header();
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                      QPoint(header->sectionViewportPosition(0) + 5, header->height() / 2));
  } else if (edit == "sortTime") {
    SetFileTime(f.dir() + "b.jpg", 1000);
    SetFileTime(f.dir() + "Ærø.jpg", 2000);
    SetFileTime(f.dir() + "img10.jpg", 3000);
    SetFileTime(f.dir() + "img9.jpg", 4000);
    page.OnSort(ListOrder::kFileTime);
    // The times are read on a worker; the sort lands when they are in.
    QVERIFY(WaitFor([&] { return !page.IsSorting(); }));
  }
  QCOMPARE(Paths(f.m_pView->WorkList()), after);
  QCOMPARE(page.Edits().Stack().count(), 1);
  QVERIFY(f.m_pView->IsSheetModified());

  page.Edits().Undo();
  QCOMPARE(Paths(f.m_pView->WorkList()), before);
  QCOMPARE(f.Rows().size(), before.size());
  page.Edits().Redo();
  QCOMPARE(Paths(f.m_pView->WorkList()), after);
  // The rows follow the list, so the next edit starts from what is shown.
  QStringList shown;
  for (const QString& row : f.Rows()) shown << row.section('|', 0, 0);
  QStringList expected;
  for (const QString& row : after) expected << row.section('|', 0, 0);
  QCOMPARE(shown, expected);
  // Applied, the redone list is the document's.
  f.Click(0, kIdApply);
  QCOMPARE(Paths(f.m_doc.m_images), after);
}

// Text typed and not yet stored is not lost by Undo: it becomes the step Undo takes back.
void ListEditsTest::aCaptionBeingTypedIsAStepBeforeUndo() {
  ViewFixture f;
  Fill(f);
  CThumbPage& page = *f.m_pView->ThumbPage();
  page.OnSort(ListOrder::kName);
  f.SelectRows({0});
  page.CaptionField()->setPlainText(QStringLiteral("typed"));
  page.Edits().Undo();
  QCOMPARE(page.Edits().Stack().count(), 2);
  QCOMPARE(f.m_pView->WorkList()[0].m_strCaption, std::string());
  QCOMPARE(f.m_pView->WorkList()[0].m_strPath, std::string("Ærø.jpg"));
  page.Edits().Redo();
  QCOMPARE(f.m_pView->WorkList()[0].m_strCaption, std::string("typed"));
}

void ListEditsTest::loadingStartsANewHistory() {
  ViewFixture f;
  Fill(f);
  CThumbPage& page = *f.m_pView->ThumbPage();
  page.OnSort(ListOrder::kName);
  QVERIFY(page.Edits().Stack().canUndo());
  f.m_pView->DiscardChanges();
  QVERIFY(!page.Edits().Stack().canUndo());
  QCOMPARE(f.m_pView->WorkList(), f.m_doc.m_images);
}

void ListEditsTest::dropOnTheList_data() {
  QTest::addColumn<QStringList>("dropped");  // relative to the gallery's folder
  QTest::addColumn<int>("row");              // the row dropped on, in its lower half; -1 below the rows
  QTest::addColumn<bool>("accepted");
  QTest::addColumn<QStringList>("after");
  QTest::newRow("files on a row go below it")
      << QStringList{"new2.jpg", "new10.jpg"} << 0 << true
      << QStringList{"img10.jpg", "new2.jpg", "new10.jpg", "img9.jpg", "Ærø.jpg", "b.jpg"};
  // p2 comes before p10, by number again. The photo in more/sub is absent from the expected list,
  // because a dropped folder is not searched below its first level.
  QTest::newRow("a folder: its photos in name order, at the end")
      << QStringList{"more"} << -1 << true
      << QStringList{"img10.jpg", "img9.jpg", "Ærø.jpg", "b.jpg", "more/p2.jpg", "more/p10.jpg"};
  QTest::newRow("a project is left to the window, which opens it")
      << QStringList{"other.fwd"} << 1 << false << QStringList{"img10.jpg", "img9.jpg", "Ærø.jpg", "b.jpg"};
  // One project among the files is enough to refuse the whole drop, wherever it stands in the
  // list.
  QTest::newRow("a mix with a project opens the project, adds nothing")
      << QStringList{"new2.jpg", "other.fwd", "more"} << 1 << false
      << QStringList{"img10.jpg", "img9.jpg", "Ærø.jpg", "b.jpg"};
  // notes.txt is skipped, and the folder's photos take the folder's place in the drop. Dropped on
  // row 2, the three photos go in at index 3, ahead of b.jpg.
  QTest::newRow("a mix of photos, a folder and other files adds the photos")
      << QStringList{"notes.txt", "more", "new2.jpg"} << 2 << true
      << QStringList{"img10.jpg", "img9.jpg", "Ærø.jpg", "more/p2.jpg", "more/p10.jpg", "new2.jpg", "b.jpg"};
}

// Real drag events of file URLs, as a file manager sends them, on the list's rows.
void ListEditsTest::dropOnTheList() {
  QFETCH(QStringList, dropped);
  QFETCH(int, row);
  QFETCH(bool, accepted);
  QFETCH(QStringList, after);
  ViewFixture f;
  Fill(f);
  for (const char* photo : {"new2.jpg", "new10.jpg", "more/p10.jpg", "more/p2.jpg"}) f.MakePhoto(photo);
  QDir(QString::fromStdString(f.dir())).mkpath(QStringLiteral("more/sub"));
  f.MakePhoto("more/sub/deep.jpg");
  for (const char* other : {"other.fwd", "notes.txt"}) {
    QFile file(QString::fromStdString(f.dir() + other));
    QVERIFY(file.open(QIODevice::WriteOnly));
  }
  CThumbPage& page = *f.m_pView->ThumbPage();
  CDragListCtrl* list = page.List();
  const QStringList before = Paths(f.m_pView->WorkList());

  QMimeData mime;
  QList<QUrl> urls;
  for (const QString& name : dropped) urls << QUrl::fromLocalFile(QString::fromStdString(f.dir()) + name);
  mime.setUrls(urls);
  QPoint pos = row >= 0 ? list->visualItemRect(list->topLevelItem(row)).center() + QPoint(0, 2)
                        : QPoint(10, list->viewport()->height() - 2);
  QDragEnterEvent enter(pos, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(list->viewport(), &enter);
  QCOMPARE(enter.isAccepted(), accepted);
  QDropEvent drop(QPointF(pos), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(list->viewport(), &drop);

  QStringList paths;
  for (const ImageEntry& e : f.m_pView->WorkList()) paths << QString::fromStdString(e.m_strPath);
  QCOMPARE(paths, after);
  QCOMPARE(page.Edits().Stack().count(), accepted ? 1 : 0);
  if (!accepted) return;
  QVERIFY(f.m_pView->IsSheetModified());
  page.Edits().Undo();
  QCOMPARE(Paths(f.m_pView->WorkList()), before);
}

namespace {

QString Field(CGalleryPage* page, ControlName name) { return page->ControlAs<QLineEdit>(name)->text(); }

// The Image Options and HTML Options pages, made, with a width and a title typed.
void TypeSettings(ViewFixture& f, const QString& width, const QString& title) {
  f.m_pView->ImagePage()->EnsureInitialized();
  f.m_pView->HtmlPage()->EnsureInitialized();
  f.m_pView->ImagePage()->ControlAs<QLineEdit>(kIdThumbWidth)->setText(width);
  f.m_pView->HtmlPage()->ControlAs<QLineEdit>(kIdTitle)->setText(title);
}

}  // namespace

// Apply is one step of the list's history: Undo takes back every setting it changed, in the document
// and on the pages, and Redo applies them again; the list edits around it keep their places.
void ListEditsTest::applyIsOneStepOfTheHistory() {
  ViewFixture f;
  Fill(f);
  CThumbPage& page = *f.m_pView->ThumbPage();
  CGalleryPage* images = f.m_pView->ImagePage();
  CGalleryPage* html = f.m_pView->HtmlPage();
  f.m_doc.SetModifiedFlag(false);
  const ImageList original = f.m_doc.m_images;
  page.OnSort(ListOrder::kName);
  const ImageList sorted = f.m_pView->WorkList();
  TypeSettings(f, "120", "Trip");
  f.Click(2, kIdApply);
  QCOMPARE(f.m_doc.m_nThumbWidth, 120);
  QCOMPARE(f.m_doc.m_strTitle, std::string("Trip"));
  QCOMPARE(f.m_doc.m_images, sorted);
  QCOMPARE(page.Edits().Stack().count(), 2);
  QCOMPARE(page.Edits().Stack().undoText(), QString("Apply"));
  f.SelectRows({0});
  f.Click(0, kIdRemove);
  QCOMPARE(page.Edits().Stack().count(), 3);

  page.Edits().Undo();  // the removal
  QCOMPARE(f.m_pView->WorkList(), sorted);
  QCOMPARE(f.m_doc.m_strTitle, std::string("Trip"));
  page.Edits().Undo();  // the Apply
  QCOMPARE(f.m_doc.m_nThumbWidth, 64);
  QCOMPARE(f.m_doc.m_strTitle, std::string("Title"));
  QCOMPARE(f.m_doc.m_images, original);
  QCOMPARE(Field(images, kIdThumbWidth), QString("64"));
  QCOMPARE(Field(html, kIdTitle), QString("Title"));
  QVERIFY(!f.m_doc.IsModified());
  // The sort it applied is pending again, a step of its own.
  QCOMPARE(f.m_pView->WorkList(), sorted);
  QVERIFY(f.m_pView->IsSheetModified());
  QVERIFY(f.ButtonEnabled(0, kIdApply));
  page.Edits().Undo();  // the sort
  QCOMPARE(f.m_pView->WorkList(), original);
  QVERIFY(!page.Edits().Stack().canUndo());

  page.Edits().Redo();  // the sort
  page.Edits().Redo();  // the Apply
  QCOMPARE(f.m_doc.m_nThumbWidth, 120);
  QCOMPARE(f.m_doc.m_strTitle, std::string("Trip"));
  QCOMPARE(f.m_doc.m_images, sorted);
  QCOMPARE(Field(images, kIdThumbWidth), QString("120"));
  QCOMPARE(Field(html, kIdTitle), QString("Trip"));
  QVERIFY(f.m_doc.IsModified());
  QVERIFY(!f.m_pView->IsSheetModified());
  page.Edits().Redo();  // the removal
  QCOMPARE(f.m_pView->WorkList().size(), sorted.size() - 1);
}

// A save after the Apply wrote its settings into the file, so taking it back is a change to save.
void ListEditsTest::undoingAnApplyAfterASaveLeavesTheDocumentModified() {
  ViewFixture f;
  Fill(f);
  CThumbPage& page = *f.m_pView->ThumbPage();
  f.m_doc.SetModifiedFlag(false);
  TypeSettings(f, "90", "Saved");
  f.Click(1, kIdApply);
  f.m_doc.SetModifiedFlag(false);  // as File > Save leaves it
  page.Edits().Undo();
  QCOMPARE(f.m_doc.m_strTitle, std::string("Title"));
  QVERIFY(f.m_doc.IsModified());
  QVERIFY(!f.m_pView->IsSheetModified());
}

// Settings typed and not applied before a list edit are taken back after it, in the order made,
// and the document never sees them.
void ListEditsTest::settingsNotAppliedAreAStepBeforeTheNextEdit() {
  ViewFixture f;
  Fill(f);
  CThumbPage& page = *f.m_pView->ThumbPage();
  CGalleryPage* html = f.m_pView->HtmlPage();
  TypeSettings(f, "64", "Typed");
  page.OnSort(ListOrder::kName);
  QCOMPARE(page.Edits().Stack().count(), 2);
  page.Edits().Undo();
  QCOMPARE(f.m_pView->WorkList(), f.m_doc.m_images);
  QCOMPARE(Field(html, kIdTitle), QString("Typed"));
  page.Edits().Undo();
  QCOMPARE(Field(html, kIdTitle), QString("Title"));
  QCOMPARE(f.m_doc.m_strTitle, std::string("Title"));
  page.Edits().Redo();
  QCOMPARE(Field(html, kIdTitle), QString("Typed"));
  QVERIFY(f.m_pView->IsSheetModified());
  QCOMPARE(f.m_doc.m_strTitle, std::string("Title"));
}

void ListEditsTest::sortByTimeReadsOffTheUiThread_data() {
  QTest::addColumn<QString>("meanwhile");
  QTest::addColumn<QStringList>("after");  // path|caption|group per entry
  QTest::addColumn<int>("steps");
  QTest::newRow("nothing") << "" << QStringList{"b.jpg||", "Ærø.jpg||", "img10.jpg|ten|", "img9.jpg||G"} << 1;
  QTest::newRow("a caption typed stays")
      << "caption" << QStringList{"b.jpg||", "Ærø.jpg||", "img10.jpg|ten|", "img9.jpg|typed|G"} << 2;
  QTest::newRow("a photo added is read too")
      << "add" << QStringList{"b.jpg||", "new.jpg||", "Ærø.jpg||", "img10.jpg|ten|", "img9.jpg||G"} << 2;
  QTest::newRow("an undo of settings keeps it")
      << "undo settings" << QStringList{"b.jpg||", "Ærø.jpg||", "img10.jpg|ten|", "img9.jpg||G"} << 1;
  QTest::newRow("Cancel drops the sort")
      << "cancel" << QStringList{"img10.jpg|ten|", "img9.jpg||G", "Ærø.jpg||", "b.jpg||"} << 0;
}

// The dates are read on a worker: while a slow reader holds it the window goes on taking input and
// edits; the sort lands as one step once they are in, on the list as it is then.
void ListEditsTest::sortByTimeReadsOffTheUiThread() {
  QFETCH(QString, meanwhile);
  QFETCH(QStringList, after);
  QFETCH(int, steps);
  ViewFixture f;
  Fill(f);
  CThumbPage& page = *f.m_pView->ThumbPage();
  struct Gate {
    std::mutex m_mutex;
    std::condition_variable m_opened;
    bool m_bOpen = false;
    int m_nReads = 0;
  };
  auto gate = std::make_shared<Gate>();
  const std::map<std::string, std::int64_t> taken{
      {"b.jpg", 1000}, {"new.jpg", 1500}, {"Ærø.jpg", 2000}, {"img10.jpg", 3000}, {"img9.jpg", 4000}};
  page.m_readTime = [gate, taken](ListOrder order, const std::string& path) -> std::optional<std::int64_t> {
    std::unique_lock lock(gate->m_mutex);
    ++gate->m_nReads;
    gate->m_opened.wait(lock, [&] { return gate->m_bOpen; });
    if (order != ListOrder::kDateTaken) return std::nullopt;
    return taken.at(path.substr(path.rfind('/') + 1));
  };
  auto open = [&] {
    std::lock_guard lock(gate->m_mutex);
    gate->m_bOpen = true;
    gate->m_opened.notify_all();
  };
  auto reads = [&] {
    std::lock_guard lock(gate->m_mutex);
    return gate->m_nReads;
  };
  page.OnSort(ListOrder::kDateTaken);
  // Back from the command while the reader is held: the UI thread did not wait for it.
  QVERIFY(page.IsSorting());
  QVERIFY(WaitFor([&] { return reads() == 1; }));
  bool bTimer = false;
  QTimer::singleShot(0, [&] { bTimer = true; });
  QVERIFY(WaitFor([&] { return bTimer; }));
  QCOMPARE(page.Edits().Stack().count(), 0);
  if (meanwhile == "caption") {
    f.SelectRows({1});
    page.CaptionField()->setPlainText(QStringLiteral("typed"));
  } else if (meanwhile == "add") {
    f.m_chosenFiles = {QString::fromStdString(f.MakePhoto("new.jpg"))};
    f.Click(0, kIdAdd);
  } else if (meanwhile == "undo settings") {
    TypeSettings(f, "64", "Typed");
    page.Edits().Undo();
    QCOMPARE(Field(f.m_pView->HtmlPage(), kIdTitle), QString("Title"));
    QVERIFY(page.IsSorting());
  } else if (meanwhile == "cancel") {
    f.m_pView->DiscardChanges();
    QVERIFY(!page.IsSorting());
  }
  open();
  QVERIFY(WaitFor([&] { return !page.IsSorting(); }));
  // The worker has let go of its reader, so whatever it had to say has been said.
  page.m_readTime = nullptr;
  QVERIFY(WaitFor([&] { return gate.use_count() == 1; }));
  QCoreApplication::processEvents();
  QCOMPARE(Paths(f.m_pView->WorkList()), after);
  QCOMPARE(page.Edits().Stack().count(), steps);
  if (steps == 0) return;
  QCOMPARE(page.Edits().Stack().undoText(), QString("Sort"));
  page.Edits().Undo();
  QCOMPARE(Paths(f.m_pView->WorkList()).size(), after.size());
  QVERIFY(Paths(f.m_pView->WorkList()) != after);
}

QTEST_MAIN(ListEditsTest)
#include "list_edits_test.moc"
