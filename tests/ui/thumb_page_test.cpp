// The Thumbnails page: caption binding, Remove and Group on several rows, the group name dialog and
// taking over a reorder.
#include "ui/thumb_page.h"

#include <QHeaderView>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include "ui/drag_list_ctrl.h"
#include "ui/group_name_dialog.h"
#include "ui/list_edits.h"
#include "ui_test_support.h"

using namespace fw;
using namespace fw::test;

class ThumbPageTest : public QObject {
  Q_OBJECT

 private slots:
  void missingPhotoIsMarked();
  void selectAllShowsTheLastCaption();
  void dragInALongListKeepsEveryEntry();
  void dragCarriesTheMissingMark();
  void selectingLoadsCaptionWithoutModifying();
  void typingModifies();
  void captionGoesToTheImageItBelongsTo();
  void severalSelectedCaptionBelongsToLastSelected();
  void removeSeveralRows();
  void groupSeveralRowsAndClearGroup();
  void groupCancelledChangesNothing();
  void groupNameDialogTakesAtMost64();
  void reorderKeepsCaptionsAndGroups();
  void captionBeingTypedSurvivesRebuilds_data();
  void captionBeingTypedSurvivesRebuilds();
  void listColumnsAndHeaders();
  void rowsShowWhichPhotosHaveCaptions();
  void helpTopicsPerControl_data();
  void helpTopicsPerControl();

 private:
  void Fill(ViewFixture& f) {
    f.m_doc.m_images = {
        {"a.jpg", "cap A", ""}, {"b.jpg", "cap B", "G1"}, {"c.jpg", "", ""}, {"d.jpg", "cap D", ""}};
    f.m_pView->OnInitialUpdate();
  }
  QPlainTextEdit* Caption(ViewFixture& f) { return f.m_pView->ThumbPage()->CaptionField(); }
  void ClickRow(ViewFixture& f, int row, Qt::KeyboardModifiers mods = {}) {
    CDragListCtrl* list = f.m_pView->ThumbPage()->List();
    QRect r = list->visualItemRect(list->topLevelItem(row));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, mods, r.center());
  }
};

void ThumbPageTest::selectingLoadsCaptionWithoutModifying() {
  ViewFixture f;
  Fill(f);
  QVERIFY(!Caption(f)->isEnabled());
  QVERIFY(!f.ButtonEnabled(0, kIdRemove));
  ClickRow(f, 1);
  QCOMPARE(Caption(f)->toPlainText(), QString("cap B"));
  QVERIFY(Caption(f)->isEnabled());
  QVERIFY(f.ButtonEnabled(0, kIdRemove));
  QVERIFY(f.ButtonEnabled(0, kIdGroup));
  // Loading a caption changes the field's text just as typing does, yet it must not count as an
  // edit.
  QVERIFY(!f.m_pView->IsSheetModified());
}

void ThumbPageTest::typingModifies() {
  ViewFixture f;
  Fill(f);
  ClickRow(f, 0);
  Caption(f)->setFocus();
  QTest::keyClick(Caption(f), Qt::Key_X);
  QVERIFY(f.m_pView->IsSheetModified());
  QVERIFY(f.ButtonEnabled(0, kIdApply));
  // The text reaches the working list only when the selection moves on.
  QCOMPARE(f.m_pView->WorkList()[0].m_strCaption, std::string("cap A"));
}

void ThumbPageTest::captionGoesToTheImageItBelongsTo() {
  ViewFixture f;
  Fill(f);
  ClickRow(f, 2);
  Caption(f)->setPlainText("new C");
  ClickRow(f, 3);
  QCOMPARE(f.m_pView->WorkList()[2].m_strCaption, std::string("new C"));
  QCOMPARE(Caption(f)->toPlainText(), QString("cap D"));
  QVERIFY(f.m_pView->IsSheetModified());
  f.Click(0, kIdApply);
  QCOMPARE(f.m_doc.m_images[2].m_strCaption, std::string("new C"));
  QCOMPARE(f.m_doc.m_images[3].m_strCaption, std::string("cap D"));
}

void ThumbPageTest::severalSelectedCaptionBelongsToLastSelected() {
  ViewFixture f;
  Fill(f);
  ClickRow(f, 0);
  ClickRow(f, 2, Qt::ControlModifier);
  QCOMPARE(f.m_pView->ThumbPage()->List()->selectedItems().size(), 2);
  QCOMPARE(Caption(f)->toPlainText(), QString(""));
  Caption(f)->setPlainText("only C");
  f.Click(0, kIdApply);
  QCOMPARE(f.m_doc.m_images[0].m_strCaption, std::string("cap A"));
  QCOMPARE(f.m_doc.m_images[2].m_strCaption, std::string("only C"));
}

void ThumbPageTest::removeSeveralRows() {
  ViewFixture f;
  Fill(f);
  f.SelectRows({0, 1, 3});
  f.Click(0, kIdRemove);
  QCOMPARE(f.Rows(), QStringList{"c.jpg|"});
  QVERIFY(f.m_pView->ThumbPage()->List()->selectedItems().isEmpty());
  QVERIFY(!f.ButtonEnabled(0, kIdRemove));
  QVERIFY(!f.ButtonEnabled(0, kIdGroup));
  QVERIFY(!Caption(f)->isEnabled());
  QVERIFY(Caption(f)->toPlainText().isEmpty());
  QVERIFY(f.m_pView->IsSheetModified());
}

void ThumbPageTest::groupSeveralRowsAndClearGroup() {
  ViewFixture f;
  Fill(f);
  f.SelectRows({0, 2});
  f.m_chosenGroup = QString("Trip");
  f.Click(0, kIdGroup);
  QCOMPARE(f.Rows(), (QStringList{"a.jpg|Trip", "b.jpg|G1", "c.jpg|Trip", "d.jpg|"}));
  f.SelectRows({0, 1});
  f.m_chosenGroup = QString();
  f.Click(0, kIdGroup);
  QCOMPARE(f.Rows(), (QStringList{"a.jpg|", "b.jpg|", "c.jpg|Trip", "d.jpg|"}));
  QCOMPARE(f.m_pView->WorkList()[1].m_strCaption, std::string("cap B"));
}

void ThumbPageTest::groupCancelledChangesNothing() {
  ViewFixture f;
  Fill(f);
  f.SelectRows({0});
  // No value at all stands for Cancel: the group stays as it was and the page is not marked
  // modified.
  f.m_chosenGroup.reset();
  f.Click(0, kIdGroup);
  QCOMPARE(f.Rows().at(0), QString("a.jpg|"));
  QVERIFY(!f.m_pView->IsSheetModified());
}

void ThumbPageTest::groupNameDialogTakesAtMost64() {
  CGroupNameDialog dialog;
  QCOMPARE(dialog.windowTitle(), QString("Group Name"));
  dialog.show();
  QVERIFY(dialog.NameField()->text().isEmpty());
  QTest::keyClicks(dialog.NameField(), QString(70, QChar('g')));
  QCOMPARE(dialog.GroupName().size(), 64);
}

void ThumbPageTest::reorderKeepsCaptionsAndGroups() {
  ViewFixture f;
  Fill(f);
  CDragListCtrl* list = f.m_pView->ThumbPage()->List();
  f.SelectRows({1});
  QVERIFY(list->BeginDrag(list->visualItemRect(list->topLevelItem(1)).center()));
  list->HighlightRow(3);
  list->Drop();
  QVERIFY(WaitFor([&] { return f.m_pView->IsSheetModified(); }));
  QCOMPARE(f.Rows(), (QStringList{"a.jpg|", "c.jpg|", "d.jpg|", "b.jpg|G1"}));
  QCOMPARE(f.m_pView->WorkList()[3], (ImageEntry{"b.jpg", "cap B", "G1"}));
  QVERIFY(list->selectedItems().isEmpty());
  f.Click(0, kIdApply);
  QCOMPARE(f.m_doc.m_images[3].m_strPath, std::string("b.jpg"));
}

// Four actions that rebuild the rows while a caption is still only in the field. Any word without
// a branch of its own runs as "browse".
void ThumbPageTest::captionBeingTypedSurvivesRebuilds_data() {
  QTest::addColumn<QString>("action");
  QTest::newRow("drag") << "drag";
  QTest::newRow("group") << "group";
  QTest::newRow("add") << "add";
  QTest::newRow("browse") << "browse";
}

// Rebuilding the rows drops the selection; a caption typed but not yet stored would go with it.
void ThumbPageTest::captionBeingTypedSurvivesRebuilds() {
  QFETCH(QString, action);
  ViewFixture f;
  Fill(f);
  ClickRow(f, 1);
  Caption(f)->setPlainText("typed for B");
  CDragListCtrl* list = f.m_pView->ThumbPage()->List();
  if (action == "drag") {
    QVERIFY(list->BeginDrag(list->visualItemRect(list->topLevelItem(1)).center()));
    list->HighlightRow(3);
    list->Drop();
    QTest::qWait(20);
  } else if (action == "group") {
    f.m_chosenGroup = QString("G2");
    f.Click(0, kIdGroup);
  } else if (action == "add") {
    f.m_chosenFiles = {QString::fromStdString(f.MakePhoto("e.jpg"))};
    f.Click(0, kIdAdd);
  } else {
    f.m_chosenFolder = QString::fromStdString(f.dir());
    f.Click(0, kIdBrowse);
  }
  QCOMPARE(QString::fromStdString(f.m_pView->GetImageCaption("b.jpg")), QString("typed for B"));
  QVERIFY(list->selectedItems().isEmpty());
}

void ThumbPageTest::listColumnsAndHeaders() {
  ViewFixture f;
  Fill(f);
  CDragListCtrl* list = f.m_pView->ThumbPage()->List();
  QCOMPARE(list->headerItem()->text(0), QString("Image Files"));
  QCOMPARE(list->headerItem()->text(1), QString("Group"));
  QCOMPARE(list->selectionMode(), QAbstractItemView::ExtendedSelection);
  QVERIFY(qobject_cast<QLineEdit*>(f.m_pView->ThumbPage()->Control(kIdImageDir))->isReadOnly());
}

// Each row shows its caption on one line, cut to the column, beside the missing-file mark; an edit
// of the caption shows in its row as it is typed, and Undo takes it back there too.
void ThumbPageTest::rowsShowWhichPhotosHaveCaptions() {
  ViewFixture f;
  f.UseGallery({"a.jpg", "b.jpg", "c.jpg"});
  const std::string longCaption = "A <b>long</b>\n  caption " + std::string(2000, 'x');
  f.m_doc.m_images = {
      {"a.jpg", "cap A", ""}, {"b.jpg", longCaption, "G1"}, {"c.jpg", "", ""}, {"gone.jpg", "cap G", ""}};
  f.m_pView->OnInitialUpdate();
  CThumbPage& page = *f.m_pView->ThumbPage();
  CDragListCtrl* list = page.List();
  QCOMPARE(list->headerItem()->text(kCaptionColumn), QString("Caption"));
  auto shown = [&] {
    QStringList captions;
    for (int i = 0; i < list->topLevelItemCount(); ++i)
      captions << list->topLevelItem(i)->text(kCaptionColumn);
    return captions;
  };
  const QString longLine = "A <b>long</b> caption " + QString(2000, 'x');
  QCOMPARE(shown(), (QStringList{"cap A", longLine, "", "cap G"}));
  QVERIFY(list->topLevelItem(3)->data(0, kMissingRole).toBool());
  // The long one is cut to the column, which keeps to the list's width.
  QCOMPARE(list->textElideMode(), Qt::ElideRight);
  QVERIFY(list->header()->sectionViewportPosition(kCaptionColumn) +
              list->header()->sectionSize(kCaptionColumn) <=
          list->viewport()->width());

  f.SelectRows({2});
  Caption(f)->setPlainText("now\nwith one");
  QCOMPARE(shown()[2], QString("now with one"));
  list->selectionModel()->select(list->model()->index(0, 0),
                                 QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
  QCOMPARE(f.m_pView->WorkList()[2].m_strCaption, std::string("now\nwith one"));
  QCOMPARE(shown()[2], QString("now with one"));
  QCOMPARE(shown()[0], QString("cap A"));
  page.Edits().Undo();
  QCOMPARE(shown(), (QStringList{"cap A", longLine, "", "cap G"}));
}

void ThumbPageTest::helpTopicsPerControl_data() {
  QTest::addColumn<ControlName>("id");
  QTest::addColumn<int>("nTopic");
  const std::pair<ControlName, int> table[] = {
      {kIdImageDir, 0x100},    {kIdBrowse, 0x100},         {kIdImageList, 0x101},
      {kIdAdd, 0x101},         {kIdRemove, 0x101},         {kIdGroup, 0x101},
      {kIdApply, 0x400},       {kIdCancel, 0x401},         {kIdGenerate, 0x402},
      {kIdView, 0x403},        {kIdBelowThumbnail, 0x204}, {kIdBesideThumbnail, 0x204},
      {kIdWithPicture, 0x204}, {kIdSeparatePages, 0x205},  {kIdCaption, 0x201}};
  for (auto [id, topic] : table) QTest::addRow("%s", std::string(id).c_str()) << id << topic;
}

void ThumbPageTest::helpTopicsPerControl() {
  QFETCH(ControlName, id);
  QFETCH(int, nTopic);
  ViewFixture f;
  QCOMPARE(f.m_pView->ThumbPage()->HelpTopic(id), nTopic);
  QVERIFY(!f.m_pView->ThumbPage()->Control(id)->whatsThis().isEmpty());
}

// A photo whose file is gone stays listed, marked with a reason, and loses the mark when it is back.
void ThumbPageTest::missingPhotoIsMarked() {
  ViewFixture f;
  f.UseGallery({"a.jpg", "sub/b.jpg"});
  std::remove((f.dir() + "sub/b.jpg").c_str());
  f.m_pView->RefreshImageList();
  CDragListCtrl* list = f.m_pView->ThumbPage()->List();
  QCOMPARE(f.Rows(), (QStringList{"a.jpg|", "sub/b.jpg|"}));
  QVERIFY(!list->topLevelItem(0)->data(0, kMissingRole).toBool());
  QVERIFY(list->topLevelItem(0)->toolTip(0).isEmpty());
  QVERIFY(list->topLevelItem(1)->data(0, kMissingRole).toBool());
  QVERIFY(!list->topLevelItem(1)->icon(0).isNull());
  QVERIFY(list->topLevelItem(1)->toolTip(0).startsWith("The file of this photo is missing."));
  f.MakePhoto("sub/b.jpg");
  f.m_pView->RefreshImageList();
  QVERIFY(!list->topLevelItem(1)->data(0, kMissingRole).toBool());
}

// Ctrl+A selects every row at once: the field shows the last row's caption, as a click on it would.
void ThumbPageTest::selectAllShowsTheLastCaption() {
  ViewFixture f;
  Fill(f);
  CDragListCtrl* list = f.m_pView->ThumbPage()->List();
  list->setFocus();
  QTest::keyClick(list, Qt::Key_A, Qt::ControlModifier);
  QCOMPARE(list->selectedItems().size(), 4);
  QVERIFY(Caption(f)->isEnabled());
  QCOMPARE(Caption(f)->toPlainText(), QString("cap D"));
  QVERIFY(!f.m_pView->IsSheetModified());
  // Typed now, it belongs to the last row, and deselecting all stores it there.
  Caption(f)->setPlainText("last");
  list->clearSelection();
  QCOMPARE(f.m_pView->WorkList()[3].m_strCaption, std::string("last"));
  QCOMPARE(f.m_pView->WorkList()[0].m_strCaption, std::string("cap A"));
}

// The drop moves the working list as one block: every entry keeps its caption and group, rows far
// from the drop are untouched, and the rows show the list's new order.
void ThumbPageTest::dragInALongListKeepsEveryEntry() {
  ViewFixture f;
  const int n = 600;
  for (int i = 0; i < n; ++i) {
    std::string name = std::to_string(i);
    f.m_doc.m_images.push_back({"p" + name + ".jpg", "cap " + name, i % 7 ? "" : "G"});
  }
  f.m_pView->OnInitialUpdate();
  ImageList expected = f.m_doc.m_images;
  MoveImagesBelow(expected, {3, 5, 6}, 9);
  CDragListCtrl* list = f.m_pView->ThumbPage()->List();
  f.SelectRows({3, 5, 6});
  QVERIFY(list->BeginDrag(list->visualItemRect(list->topLevelItem(5)).center()));
  list->HighlightRow(9);
  list->Drop();
  QVERIFY(WaitFor([&] { return f.m_pView->IsSheetModified(); }));
  QVERIFY(f.m_pView->WorkList() == expected);
  QStringList rows = f.Rows();
  QCOMPARE(rows.size(), n);
  for (int i = 0; i < n; ++i)
    QCOMPARE(rows[i], QString::fromStdString(expected[i].m_strPath + "|" + expected[i].m_strGroup));
  QVERIFY(list->selectedItems().isEmpty());
}

// A row's mark that its file is missing moves with the row, and a row that takes its place loses it.
void ThumbPageTest::dragCarriesTheMissingMark() {
  ViewFixture f;
  f.UseGallery({"a.jpg", "gone.jpg", "b.jpg", "c.jpg"});
  std::remove((f.dir() + "gone.jpg").c_str());
  f.m_pView->RefreshImageList();
  CDragListCtrl* list = f.m_pView->ThumbPage()->List();
  f.SelectRows({1});
  QVERIFY(list->BeginDrag(list->visualItemRect(list->topLevelItem(1)).center()));
  list->HighlightRow(2);
  list->Drop();
  QVERIFY(WaitFor([&] { return f.m_pView->IsSheetModified(); }));
  QCOMPARE(f.Rows(), (QStringList{"a.jpg|", "b.jpg|", "gone.jpg|", "c.jpg|"}));
  QVERIFY(!list->topLevelItem(1)->data(0, kMissingRole).toBool());
  QVERIFY(list->topLevelItem(1)->icon(0).isNull());
  QVERIFY(list->topLevelItem(1)->toolTip(0).isEmpty());
  QVERIFY(list->topLevelItem(2)->data(0, kMissingRole).toBool());
  QVERIFY(!list->topLevelItem(2)->icon(0).isNull());
}

QTEST_MAIN(ThumbPageTest)
#include "thumb_page_test.moc"
