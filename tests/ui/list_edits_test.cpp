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
#include <QMimeData>
#include <QPlainTextEdit>
#include <QTest>
#include <QUrl>

#include "document/folioweave_doc.h"
#include "ui/drag_list_ctrl.h"
#include "ui/folioweave_view.h"
#include "ui/thumb_page.h"
#include "ui_test_support.h"

using namespace fw;
using namespace fw::test;

// Each test builds a ViewFixture, loads it with Fill and edits m_workList, the page's working copy
// of the gallery. The document's m_images keeps the old state until Apply. Snapshots made by Paths
// before and after an edit are compared as whole lists.
class ListEditsTest : public QObject {
  Q_OBJECT

 private slots:
  // Qt Test pairs a slot with the one of the same name plus _data, and runs it once per row added
  // there. Renaming one of the two without the other leaves QFETCH with no data.
  void undoAndRedoEveryEdit_data();
  void undoAndRedoEveryEdit();
  void aCaptionBeingTypedIsAStepBeforeUndo();
  void loadingStartsANewHistory();
  void dropOnTheList_data();
  void dropOnTheList();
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
  CThumbPage& page = *f.m_pView->m_pThumbPage;
  DragListCtrl* list = page.List();
  const QStringList before = Paths(f.m_pView->m_workList);
  if (edit == "add") {
    // The fixture's answer to the file chooser, so it has to be set before the click that asks for
    // it.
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
    // The move reaches the working list only after Drop has returned, through the event loop.
    // Comparing at once would still see the old order.
    QVERIFY(WaitFor([&] { return page.Edits().Stack().count() == 1; }));
  } else if (edit == "sortName") {
    page.OnSort(ListOrder::kName);
  } else if (edit == "header") {
    QHeaderView* header = list->header();
    // The click goes to the header's viewport, which is the widget that receives its mouse events,
    // 5 pixels into the first column and at half height.
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                      QPoint(header->sectionViewportPosition(0) + 5, header->height() / 2));
  } else if (edit == "sortTime") {
    SetFileTime(f.dir() + "b.jpg", 1000);
    SetFileTime(f.dir() + "Ærø.jpg", 2000);
    SetFileTime(f.dir() + "img10.jpg", 3000);
    SetFileTime(f.dir() + "img9.jpg", 4000);
    page.OnSort(ListOrder::kFileTime);
  }
  QCOMPARE(Paths(f.m_pView->m_workList), after);
  // Exactly one step per edit, even when it touches several rows as "remove" does. The single Undo
  // below has to restore everything.
  QCOMPARE(page.Edits().Stack().count(), 1);
  QVERIFY(f.m_pView->IsSheetModified());

  page.Edits().Undo();
  QCOMPARE(Paths(f.m_pView->m_workList), before);
  QCOMPARE(f.Rows().size(), before.size());
  page.Edits().Redo();
  QCOMPARE(Paths(f.m_pView->m_workList), after);
  // The rows follow the list, so the next edit starts from what is shown.
  QStringList shown;
  // Rows() gives path|group while the expected entries are path|caption|group, so only the part
  // before the first bar can be compared: "img9.jpg|G" and "img9.jpg||G" both give "img9.jpg".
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
  CThumbPage& page = *f.m_pView->m_pThumbPage;
  page.OnSort(ListOrder::kName);
  // After the sort, row 0 is Ærø.jpg, which has no caption yet.
  f.SelectRows({0});
  page.CaptionField()->setPlainText(QStringLiteral("typed"));
  page.Edits().Undo();
  // The sort is step one and the typed caption, stored by Undo itself, step two. An undone step
  // stays on the stack for Redo, so the count is still 2.
  QCOMPARE(page.Edits().Stack().count(), 2);
  QCOMPARE(f.m_pView->m_workList[0].m_strCaption, std::string());
  // The sort is still in force: had Undo taken it back too, row 0 would be img10.jpg.
  QCOMPARE(f.m_pView->m_workList[0].m_strPath, std::string("Ærø.jpg"));
  page.Edits().Redo();
  QCOMPARE(f.m_pView->m_workList[0].m_strCaption, std::string("typed"));
}

void ListEditsTest::loadingStartsANewHistory() {
  ViewFixture f;
  Fill(f);
  CThumbPage& page = *f.m_pView->m_pThumbPage;
  page.OnSort(ListOrder::kName);
  QVERIFY(page.Edits().Stack().canUndo());
  // The working list is loaded from the document again. Steps recorded against the old list must
  // go with it, or Undo would bring back changes the user has discarded.
  f.m_pView->DiscardChanges();
  QVERIFY(!page.Edits().Stack().canUndo());
  QCOMPARE(f.m_pView->m_workList, f.m_doc.m_images);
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
  // p10 is made before p2, so the order of creation cannot pass for name order.
  for (const char* photo : {"new2.jpg", "new10.jpg", "more/p10.jpg", "more/p2.jpg"}) f.MakePhoto(photo);
  QDir(QString::fromStdString(f.dir())).mkpath(QStringLiteral("more/sub"));
  f.MakePhoto("more/sub/deep.jpg");
  for (const char* other : {"other.fwd", "notes.txt"}) {
    QFile file(QString::fromStdString(f.dir() + other));
    // Opening for writing creates the files, and they stay empty. The project can therefore be
    // told from the text file only by its name.
    QVERIFY(file.open(QIODevice::WriteOnly));
  }
  CThumbPage& page = *f.m_pView->m_pThumbPage;
  DragListCtrl* list = page.List();
  const QStringList before = Paths(f.m_pView->m_workList);

  QMimeData mime;
  QList<QUrl> urls;
  for (const QString& name : dropped) urls << QUrl::fromLocalFile(QString::fromStdString(f.dir()) + name);
  mime.setUrls(urls);
  // Two pixels under the middle is the row's lower half, which means below that row. For -1 the
  // point lies just above the viewport's bottom edge, which has to be clear of the four rows.
  QPoint pos = row >= 0 ? list->visualItemRect(list->topLevelItem(row)).center() + QPoint(0, 2)
                        : QPoint(10, list->viewport()->height() - 2);
  QDragEnterEvent enter(pos, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(list->viewport(), &enter);
  QCOMPARE(enter.isAccepted(), accepted);
  // Sent even when the enter event was refused, so that a refused drop is also shown to leave the
  // list alone.
  QDropEvent drop(QPointF(pos), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(list->viewport(), &drop);

  QStringList paths;
  for (const ImageEntry& e : f.m_pView->m_workList) paths << QString::fromStdString(e.m_strPath);
  QCOMPARE(paths, after);
  // All photos of one drop make a single step, and a refused drop makes none.
  QCOMPARE(page.Edits().Stack().count(), accepted ? 1 : 0);
  if (!accepted) return;
  QVERIFY(f.m_pView->IsSheetModified());
  page.Edits().Undo();
  QCOMPARE(Paths(f.m_pView->m_workList), before);
}

QTEST_MAIN(ListEditsTest)
#include "list_edits_test.moc"
