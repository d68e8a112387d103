#pragma once

#include <QTimer>
#include <QTreeWidget>
#include <vector>

class QLabel;

namespace fw {

// A report-view list whose selected rows can be dragged together to a new place: they land, in
// their old order, just below the row last highlighted as the drop target. The list scrolls by
// itself every 100 ms while the pointer is held above or below the rows. After every drop, once the
// drag has ended, the list emits ReorderDone exactly once (queued), also when nothing moved.
//
// Threads: the UI thread only.
class CDragListCtrl : public QTreeWidget {
  Q_OBJECT

 public:
  static constexpr int kScrollPeriodMs = 100;
  static constexpr int kHitTestX = 8;

  explicit CDragListCtrl(QWidget* parent = nullptr);
  ~CDragListCtrl() override;

  bool IsDragging() const { return m_pDragImage != nullptr; }

  // The steps of a drag, also used by tests: begin at a point of the viewport, track the pointer,
  // drop. Points are viewport coordinates.
  bool BeginDrag(const QPoint& pos);
  void TrackDrag(const QPoint& pos);
  void Drop();

  // Highlights row i as drop target; nothing when there is no such row.
  void HighlightRow(int i);
  int DropIndex() const { return m_nDropIndex; }
  // The order the last drop gave the rows, as their old indices (DropOrder's result).
  const std::vector<int>& LastDropOrder() const { return m_lastOrder; }
  int ScrollDirection() const { return m_nScrollDir; }

 signals:
  // Emitted at once when a drag is about to pick up the selected rows.
  void DragStarting();
  void ReorderDone();
  // A double click with the left button on a row.
  void RowDoubleClicked(int row);

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void startDrag(Qt::DropActions supportedActions) override;

 private:
  enum ScrollDir { kScrollNone = 0, kScrollUp = 1, kScrollDown = 2 };

  QPixmap MakeDragPicture(const QPoint& pos, QPoint* pHotSpot) const;
  void RestoreHighlight();
  void StartAutoScroll(int nDir);
  void StopAutoScroll();
  void AutoScrollTick();
  void MoveRows();
  bool IsRowSelected(int i) const;
  void SetRowSelected(int i, bool bSelected);

  std::vector<int> m_dragItems;
  std::vector<int> m_lastOrder;
  int m_nDropIndex = -1;
  QLabel* m_pDragImage = nullptr;  // the drag picture, non-null exactly while dragging
  QPoint m_hotSpot;
  int m_nHighlight = -1;
  int m_nHighlightState = 0;    // 1 when the highlighted row was selected before
  bool m_bSavedSingle = false;  // single selection was switched off for the drag
  bool m_bSavedTracking = false;
  int m_nScrollDir = kScrollNone;
  QTimer m_timer;
  QPoint m_pressPos;
  QPoint m_lastPos;
};

}  // namespace fw
