#pragma once

#include <QImage>
#include <QPoint>
#include <QWidget>
#include <functional>

#include "sane_manager/helper_protocol.h"

namespace fw {

// The source window's preview: the device's whole bed at its proportions, the last preview scan on it,
// and the scan area, which a drag of the mouse selects. Areas are in the device's units (SANE's tl-x,
// tl-y, br-x, br-y); a click without a drag selects the whole bed.
class CPreviewArea : public QWidget {
 public:
  explicit CPreviewArea(QWidget* parent);

  void SetBed(const helper::Area& bed);
  void SetImage(const QImage& image);
  void SetSelection(const helper::Area& area);
  const helper::Area& Selection() const { return m_selection; }
  // Hears every change the mouse makes.
  std::function<void(const helper::Area&)> m_onSelected;

  QSize sizeHint() const override { return {240, 330}; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  QRectF BedRect() const;
  QPointF ToDevice(const QPointF& p) const;
  QPointF ToWidget(double x, double y) const;
  void DragTo(const QPointF& p);

  helper::Area m_bed;
  helper::Area m_selection;
  QImage m_image;
  QPointF m_dragStart;
  bool m_bDragging = false;
};

}  // namespace fw
