#include "ui/drag_list_ctrl.h"

#include <QApplication>
#include <QHeaderView>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>

#include "document/image_list_edit.h"

namespace fw {

CDragListCtrl::CDragListCtrl(QWidget* parent) : QTreeWidget(parent) {
  setRootIsDecorated(false);
  setUniformRowHeights(true);
  setAllColumnsShowFocus(true);
  setSelectionMode(QAbstractItemView::ExtendedSelection);
  setSelectionBehavior(QAbstractItemView::SelectRows);
  setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
  // The list drags its rows itself; Qt's own drag and drop would move items between widgets.
  setDragEnabled(false);
  setAutoScroll(false);
  header()->setSectionsClickable(false);
  header()->setSectionsMovable(false);
  m_timer.setInterval(kScrollPeriodMs);
  connect(&m_timer, &QTimer::timeout, this, &CDragListCtrl::AutoScrollTick);
}

CDragListCtrl::~CDragListCtrl() {
  m_timer.stop();
  delete m_pDragImage;
}

bool CDragListCtrl::IsRowSelected(int i) const {
  QTreeWidgetItem* item = topLevelItem(i);
  return item && item->isSelected();
}

void CDragListCtrl::SetRowSelected(int i, bool bSelected) {
  QModelIndex index = model()->index(i, 0);
  if (!index.isValid()) return;
  selectionModel()->select(index, (bSelected ? QItemSelectionModel::Select : QItemSelectionModel::Deselect) |
                                      QItemSelectionModel::Rows);
}

void CDragListCtrl::mousePressEvent(QMouseEvent* event) {
  m_pressPos = event->position().toPoint();
  m_lastPos = m_pressPos;
  QTreeWidgetItem* item = itemAt(m_pressPos);
  bool bPlain = event->button() == Qt::LeftButton && event->modifiers() == Qt::NoModifier;
  if (item && bPlain && item->isSelected()) {
    // Pressing on a selected row keeps the whole selection, so that it can be dragged together; a
    // click without a drag selects the row alone on release.
    setCurrentItem(item, 0, QItemSelectionModel::NoUpdate);
    setProperty("fwPressedOnSelection", true);
    return;
  }
  setProperty("fwPressedOnSelection", false);
  QTreeWidget::mousePressEvent(event);
  setProperty("fwArmed", item != nullptr && event->button() == Qt::LeftButton);
}

void CDragListCtrl::mouseMoveEvent(QMouseEvent* event) {
  QPoint pos = event->position().toPoint();
  m_lastPos = pos;
  if (IsDragging()) {
    // A release the list never saw (a box popped up meanwhile) still ends the drag with a drop.
    if (!(event->buttons() & Qt::LeftButton)) {
      Drop();
      return;
    }
    TrackDrag(pos);
    return;
  }
  StopAutoScroll();
  bool bArmed = property("fwArmed").toBool() || property("fwPressedOnSelection").toBool();
  if ((event->buttons() & Qt::LeftButton) && bArmed) {
    if ((pos - m_pressPos).manhattanLength() >= QApplication::startDragDistance()) {
      setProperty("fwArmed", false);
      setProperty("fwPressedOnSelection", false);
      if (BeginDrag(m_pressPos)) TrackDrag(pos);
    }
    return;
  }
  QTreeWidget::mouseMoveEvent(event);
}

void CDragListCtrl::mouseReleaseEvent(QMouseEvent* event) {
  if (IsDragging() && event->button() == Qt::LeftButton) {
    Drop();
    return;
  }
  if (property("fwPressedOnSelection").toBool()) {
    setProperty("fwPressedOnSelection", false);
    if (QTreeWidgetItem* item = itemAt(event->position().toPoint())) {
      setCurrentItem(item, 0, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    }
    return;
  }
  setProperty("fwArmed", false);
  QTreeWidget::mouseReleaseEvent(event);
}

// Qt's own double click needs the press it saw, which a press on a selected row does not pass on.
void CDragListCtrl::mouseDoubleClickEvent(QMouseEvent* event) {
  QModelIndex index = indexAt(event->position().toPoint());
  if (event->button() == Qt::LeftButton && index.isValid() && !IsDragging())
    emit RowDoubleClicked(index.row());
}

void CDragListCtrl::startDrag(Qt::DropActions) {}

bool CDragListCtrl::BeginDrag(const QPoint& pos) {
  emit DragStarting();
  m_nHighlight = -1;
  m_nHighlightState = 0;
  m_dragItems.clear();
  for (int i = 0; i < topLevelItemCount(); ++i) {
    if (IsRowSelected(i)) m_dragItems.push_back(i);
  }
  if (selectionMode() == QAbstractItemView::SingleSelection) {
    m_bSavedSingle = true;
    setSelectionMode(QAbstractItemView::MultiSelection);
  }
  if (!m_dragItems.empty()) {
    delete m_pDragImage;
    m_pDragImage = nullptr;
    QPixmap picture = MakeDragPicture(pos, &m_hotSpot);
    if (!picture.isNull()) {
      m_pDragImage = new QLabel(this, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowTransparentForInput);
      m_pDragImage->setObjectName(QStringLiteral("dragPicture"));
      m_pDragImage->setAttribute(Qt::WA_TransparentForMouseEvents);
      m_pDragImage->setPixmap(picture);
      m_pDragImage->resize(picture.size());
      m_pDragImage->move(viewport()->mapToGlobal(pos) - m_hotSpot);
      m_pDragImage->show();
      // Moves without a button reach the list too, so that a lost release is noticed.
      m_bSavedTracking = viewport()->hasMouseTracking();
      viewport()->setMouseTracking(true);
    }
  }
  if (!m_pDragImage && m_bSavedSingle) {
    setSelectionMode(QAbstractItemView::SingleSelection);
    m_bSavedSingle = false;
  }
  return IsDragging();
}

QPixmap CDragListCtrl::MakeDragPicture(const QPoint& pos, QPoint* pHotSpot) const {
  QRect bounds;
  std::vector<QRect> rows;
  for (int i = 0; i < topLevelItemCount(); ++i) {
    if (!IsRowSelected(i)) continue;
    QRect r = visualItemRect(topLevelItem(i));
    r.setLeft(0);
    r.setRight(std::max(r.right(), viewport()->width() - 1));
    rows.push_back(r);
    bounds = bounds.united(r);
  }
  if (bounds.isEmpty()) return {};
  QPixmap picture(bounds.size());
  picture.fill(Qt::transparent);
  QPainter painter(&picture);
  painter.setOpacity(0.75);
  for (const QRect& r : rows) {
    // Rows scrolled out of sight have no pixels to grab; their place stays transparent.
    QRect visible = r.intersected(viewport()->rect());
    if (visible.isEmpty()) continue;
    painter.drawPixmap(visible.topLeft() - bounds.topLeft(), viewport()->grab(visible));
  }
  painter.end();
  *pHotSpot = pos - bounds.topLeft();
  return picture;
}

void CDragListCtrl::TrackDrag(const QPoint& pos) {
  if (!IsDragging()) return;
  QPoint global = viewport()->mapToGlobal(pos);
  m_pDragImage->hide();
  // The row is found at a fixed x, so only the pointer's height counts, also left or right of the list.
  QPoint listPoint = viewport()->mapTo(this, pos);
  QPoint probe = mapToGlobal(QPoint(kHitTestX, listPoint.y()));
  QWidget* under = QApplication::widgetAt(probe);
  if (under == this || under == viewport()) {
    QModelIndex index = indexAt(QPoint(kHitTestX, pos.y()));
    if (index.isValid()) HighlightRow(index.row());
  }
  if (pos.y() < 0) {
    StartAutoScroll(kScrollUp);
  } else if (pos.y() > viewport()->height()) {
    StartAutoScroll(kScrollDown);
  } else {
    StopAutoScroll();
  }
  m_pDragImage->move(global - m_hotSpot);
  m_pDragImage->show();
}

void CDragListCtrl::HighlightRow(int i) {
  if (i < 0 || i >= topLevelItemCount()) return;
  RestoreHighlight();
  m_nHighlight = i;
  m_nHighlightState = IsRowSelected(i) ? 1 : 0;
  SetRowSelected(i, true);
  m_nDropIndex = i;
  viewport()->repaint();
}

void CDragListCtrl::RestoreHighlight() {
  if (m_nHighlight >= 0 && m_nHighlight < topLevelItemCount())
    SetRowSelected(m_nHighlight, m_nHighlightState != 0);
}

void CDragListCtrl::StartAutoScroll(int nDir) {
  m_nScrollDir = nDir;
  if (!m_timer.isActive()) m_timer.start();
}

void CDragListCtrl::StopAutoScroll() {
  m_timer.stop();
  m_nScrollDir = kScrollNone;
}

void CDragListCtrl::AutoScrollTick() {
  if (!IsDragging()) return;
  m_pDragImage->hide();
  if (m_nScrollDir == kScrollUp) {
    verticalScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepSub);
    HighlightRow(m_nDropIndex - 1);
  } else if (m_nScrollDir == kScrollDown) {
    verticalScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    HighlightRow(m_nDropIndex + 1);
  }
  m_pDragImage->show();
}

void CDragListCtrl::Drop() {
  if (!IsDragging()) return;
  StopAutoScroll();
  m_pDragImage->hide();
  MoveRows();
  // Queued, so that it arrives after the drop has completed and the drag has ended.
  QMetaObject::invokeMethod(this, &CDragListCtrl::ReorderDone, Qt::QueuedConnection);
  delete m_pDragImage;
  m_pDragImage = nullptr;
  viewport()->setMouseTracking(m_bSavedTracking);
}

void CDragListCtrl::MoveRows() {
  RestoreHighlight();
  int nRows = topLevelItemCount();
  int nColumns = std::max(1, columnCount());
  m_lastOrder = DropOrder(nRows, m_dragItems, m_nDropIndex);
  const std::vector<int>& order = m_lastOrder;
  // Only the rows between the first and the last that change place are touched, so a short drag in
  // a long list costs little.
  int nFirst = 0;
  while (nFirst < nRows && order[nFirst] == nFirst) ++nFirst;
  int nEnd = nRows;
  while (nEnd > nFirst && order[nEnd - 1] == nEnd - 1) --nEnd;
  struct Row {
    std::vector<QMap<int, QVariant>> m_columns;  // every role of every column: texts, marks, tips
    bool m_bSelected;
  };
  std::vector<Row> rows;
  rows.reserve(nEnd - nFirst);
  for (int i = nFirst; i < nEnd; ++i) {
    Row row{{}, IsRowSelected(i)};
    for (int c = 0; c < nColumns; ++c) row.m_columns.push_back(model()->itemData(model()->index(i, c)));
    rows.push_back(std::move(row));
  }
  // Rows keep their items; their data and selected states take the new order.
  for (int i = nFirst; i < nEnd; ++i) {
    const Row& now = rows[i - nFirst];
    const Row& row = rows[order[i] - nFirst];
    for (int c = 0; c < nColumns; ++c) {
      QTreeWidgetItem* item = topLevelItem(i);
      for (auto it = now.m_columns[c].cbegin(); it != now.m_columns[c].cend(); ++it) {
        if (!row.m_columns[c].contains(it.key())) item->setData(c, it.key(), QVariant());
      }
      for (auto it = row.m_columns[c].cbegin(); it != row.m_columns[c].cend(); ++it)
        item->setData(c, it.key(), it.value());
    }
  }
  for (int i = nFirst; i < nEnd; ++i) SetRowSelected(i, rows[order[i] - nFirst].m_bSelected);
  if (m_bSavedSingle) {
    setSelectionMode(QAbstractItemView::SingleSelection);
    m_bSavedSingle = false;
  }
}

}  // namespace fw
