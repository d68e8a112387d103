// The reorderable list: the worked reorders dragged with the mouse, one notice per drop, auto-scroll.
#include <QApplication>
#include <QMouseEvent>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>

#include "ui/drag_list_ctrl.h"
#include "ui_test_support.h"

using namespace fw;
using namespace fw::test;

namespace {

void Fill(CDragListCtrl& list, const QString& letters) {
  list.clear();
  for (QChar c : letters)
    list.addTopLevelItem(new QTreeWidgetItem(QStringList{QString(c), QString(c).toLower()}));
}

QString Order(const CDragListCtrl& list) {
  QString s;
  for (int i = 0; i < list.topLevelItemCount(); ++i) {
    s += list.topLevelItem(i)->text(0);
    // The second column travels with its row.
    if (list.topLevelItem(i)->text(1) != list.topLevelItem(i)->text(0).toLower()) s += "?";
  }
  return s;
}

// The notice is posted: wait until it comes, then deliver whatever else is posted so that a second one
// would be counted too.
bool OneNotice(const QSignalSpy& notices) {
  if (!QTest::qWaitFor([&] { return notices.count() >= 1; })) return false;
  QCoreApplication::sendPostedEvents();
  return notices.count() == 1;
}

QPoint RowCenter(const CDragListCtrl& list, int row) {
  return list.visualItemRect(list.topLevelItem(row)).center();
}

// Delivers the event synchronously, so the list's state can be checked on the next line. The last
// argument is the set of buttons held after the event: the left button for a press or a drag, none
// for a release. A move names no button as its cause.
void SendMouse(QWidget* w, QEvent::Type type, const QPoint& pos, Qt::MouseButtons buttons) {
  QMouseEvent event(type, pos, w->mapToGlobal(pos), type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton,
                    buttons, Qt::NoModifier);
  QApplication::sendEvent(w, &event);
}

}  // namespace

// Each test builds its own DragListCtrl, so the tests share no state. The slots ending in _data
// supply the rows that the slot of the same name reads with QFETCH.
class DragListTest : public QObject {
  Q_OBJECT

 private slots:
  void workedReordersByMouse_data();
  void workedReordersByMouse();
  void oneNoticeAlsoWhenNothingMoved();
  void clickOnSelectedRowSelectsItAlone();
  void autoScrollMovesTheTarget_data();
  void autoScrollMovesTheTarget();
  void releaseBelowTheRowsDropsAfterLastTarget();
  void noSelectionNoDrag();
  void releaseNeverSeenDropsOnNextMove();
};

void DragListTest::releaseNeverSeenDropsOnNextMove() {
  CDragListCtrl list;
  list.setColumnCount(2);
  list.resize(200, 300);
  list.show();
  QVERIFY(QTest::qWaitForWindowExposed(&list));
  Fill(list, "ABC");
  list.topLevelItem(0)->setSelected(true);
  QSignalSpy notices(&list, &CDragListCtrl::ReorderDone);
  QWidget* vp = list.viewport();
  SendMouse(vp, QEvent::MouseButtonPress, RowCenter(list, 0), Qt::LeftButton);
  SendMouse(vp, QEvent::MouseMove, RowCenter(list, 0) + QPoint(12, 0), Qt::LeftButton);
  SendMouse(vp, QEvent::MouseMove, RowCenter(list, 1), Qt::LeftButton);
  QVERIFY(list.IsDragging());
  SendMouse(vp, QEvent::MouseMove, RowCenter(list, 2), Qt::NoButton);
  QVERIFY(!list.IsDragging());
  QCOMPARE(Order(list), QString("BAC"));
  QVERIFY(OneNotice(notices));
}

// The dragged rows are taken out and put back together, in their old order, right below the
// target. B onto D: ACDE remains, and B after D gives ACDBE. In the last row the target is itself
// dragged: A and C land together where A was, giving ACBDE.
void DragListTest::workedReordersByMouse_data() {
  QTest::addColumn<QList<int>>("selected");
  QTest::addColumn<int>("target");
  QTest::addColumn<QString>("expected");
  QTest::newRow("B onto D") << QList<int>{1} << 3 << "ACDBE";
  QTest::newRow("D onto A") << QList<int>{3} << 0 << "ADBCE";
  QTest::newRow("B and D onto E") << QList<int>{1, 3} << 4 << "ACEBD";
  QTest::newRow("A and C onto A") << QList<int>{0, 2} << 0 << "ACBDE";
}

void DragListTest::workedReordersByMouse() {
  QFETCH(QList<int>, selected);
  QFETCH(int, target);
  QFETCH(QString, expected);
  CDragListCtrl list;
  list.setColumnCount(2);
  list.resize(300, 300);
  list.show();
  QVERIFY(QTest::qWaitForWindowExposed(&list));
  Fill(list, "ABCDE");
  for (int row : selected) list.topLevelItem(row)->setSelected(true);
  QSignalSpy notices(&list, &CDragListCtrl::ReorderDone);
  QWidget* vp = list.viewport();
  QPoint start = RowCenter(list, selected.first());
  SendMouse(vp, QEvent::MouseButtonPress, start, Qt::LeftButton);
  QCOMPARE(list.selectedItems().size(), selected.size());
  SendMouse(vp, QEvent::MouseMove, start + QPoint(3, 0), Qt::LeftButton);
  QVERIFY(!list.IsDragging());
  SendMouse(vp, QEvent::MouseMove, start + QPoint(12, 0), Qt::LeftButton);
  QVERIFY(list.IsDragging());
  // Well to the right of the rows' text: only the pointer's height counts.
  SendMouse(vp, QEvent::MouseMove, RowCenter(list, target) + QPoint(120, 0), Qt::LeftButton);
  QCOMPARE(list.DropIndex(), target);
  SendMouse(vp, QEvent::MouseButtonRelease, RowCenter(list, target) + QPoint(120, 0), Qt::NoButton);
  QVERIFY(!list.IsDragging());
  QCOMPARE(Order(list), expected);
  // The notice is posted: it comes after the drop has completed.
  QCOMPARE(notices.count(), 0);
  QVERIFY(OneNotice(notices));
}

void DragListTest::oneNoticeAlsoWhenNothingMoved() {
  CDragListCtrl list;
  list.setColumnCount(2);
  list.show();
  Fill(list, "ABC");
  list.topLevelItem(1)->setSelected(true);
  QSignalSpy notices(&list, &CDragListCtrl::ReorderDone);
  QVERIFY(list.BeginDrag(RowCenter(list, 1)));
  list.HighlightRow(1);
  list.Drop();
  QCOMPARE(Order(list), QString("ABC"));
  QVERIFY(OneNotice(notices));
}

void DragListTest::clickOnSelectedRowSelectsItAlone() {
  CDragListCtrl list;
  list.setColumnCount(2);
  list.show();
  Fill(list, "ABCD");
  list.topLevelItem(0)->setSelected(true);
  list.topLevelItem(2)->setSelected(true);
  QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, RowCenter(list, 2));
  QCOMPARE(list.selectedItems().size(), 1);
  QVERIFY(list.topLevelItem(2)->isSelected());
}

void DragListTest::autoScrollMovesTheTarget_data() {
  QTest::addColumn<bool>("bUp");
  QTest::newRow("above the rows") << true;
  QTest::newRow("below the rows") << false;
}

void DragListTest::autoScrollMovesTheTarget() {
  QFETCH(bool, bUp);
  CDragListCtrl list;
  list.setColumnCount(2);
  list.resize(200, 120);
  list.show();
  QVERIFY(QTest::qWaitForWindowExposed(&list));
  Fill(list, "ABCDEFGHIJKLMNOPQRST");
  list.scrollToItem(list.topLevelItem(10), QAbstractItemView::PositionAtTop);
  int nScroll = list.verticalScrollBar()->value();
  QVERIFY(nScroll > 5);
  list.topLevelItem(10)->setSelected(true);
  QWidget* vp = list.viewport();
  QPoint start = RowCenter(list, 10);
  SendMouse(vp, QEvent::MouseButtonPress, start, Qt::LeftButton);
  SendMouse(vp, QEvent::MouseMove, start + QPoint(12, 0), Qt::LeftButton);
  QVERIFY(list.IsDragging());
  QCOMPARE(list.DropIndex(), 10);
  // Held outside the rows: the target moves one row every 100 ms and the list scrolls.
  SendMouse(vp, QEvent::MouseMove, QPoint(20, bUp ? -10 : vp->height() + 10), Qt::LeftButton);
  QCOMPARE(list.ScrollDirection(), bUp ? 1 : 2);
  QVERIFY(WaitFor([&] { return bUp ? list.DropIndex() <= 7 : list.DropIndex() >= 13; }, 3000));
  QVERIFY(bUp ? list.verticalScrollBar()->value() < nScroll : list.verticalScrollBar()->value() > nScroll);
  // Back inside the rows: scrolling stops.
  SendMouse(vp, QEvent::MouseMove, RowCenter(list, list.DropIndex()), Qt::LeftButton);
  QCOMPARE(list.ScrollDirection(), 0);
  int nTarget = list.DropIndex();
  QTest::qWait(250);
  QCOMPARE(list.DropIndex(), nTarget);
  SendMouse(vp, QEvent::MouseButtonRelease, RowCenter(list, nTarget), Qt::NoButton);
  int nK = 10;  // K, the dragged row, lands right below the target
  QCOMPARE(list.topLevelItem(bUp ? nTarget + 1 : nTarget)->text(0), QString(QChar('A' + nK)));
}

void DragListTest::releaseBelowTheRowsDropsAfterLastTarget() {
  CDragListCtrl list;
  list.setColumnCount(2);
  list.resize(200, 300);
  list.show();
  QVERIFY(QTest::qWaitForWindowExposed(&list));
  Fill(list, "ABCD");
  list.topLevelItem(0)->setSelected(true);
  QWidget* vp = list.viewport();
  SendMouse(vp, QEvent::MouseButtonPress, RowCenter(list, 0), Qt::LeftButton);
  SendMouse(vp, QEvent::MouseMove, RowCenter(list, 0) + QPoint(12, 0), Qt::LeftButton);
  SendMouse(vp, QEvent::MouseMove, RowCenter(list, 2), Qt::LeftButton);
  // Empty space below the last row finds no row: the target stays C.
  SendMouse(vp, QEvent::MouseMove, QPoint(20, vp->height() - 5), Qt::LeftButton);
  QCOMPARE(list.DropIndex(), 2);
  SendMouse(vp, QEvent::MouseButtonRelease, QPoint(20, vp->height() - 5), Qt::NoButton);
  QCOMPARE(Order(list), QString("BCAD"));
}

void DragListTest::noSelectionNoDrag() {
  CDragListCtrl list;
  list.setColumnCount(2);
  list.show();
  Fill(list, "AB");
  QSignalSpy notices(&list, &CDragListCtrl::ReorderDone);
  QVERIFY(!list.BeginDrag(QPoint(5, 5)));
  QVERIFY(!list.IsDragging());
  // Whatever was posted is delivered: none of it is a notice.
  QCoreApplication::sendPostedEvents();
  QCOMPARE(notices.count(), 0);
}

QTEST_MAIN(DragListTest)
#include "drag_list_test.moc"
