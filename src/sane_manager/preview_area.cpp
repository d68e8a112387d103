#include "sane_manager/preview_area.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>

namespace fw {

CPreviewArea::CPreviewArea(QWidget* parent) : QWidget(parent) {
  setObjectName("preview");
  setMinimumSize(160, 200);
  setCursor(Qt::CrossCursor);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

void CPreviewArea::SetBed(const helper::Area& bed) {
  m_bed = bed;
  update();
}

void CPreviewArea::SetImage(const QImage& image) {
  m_image = image;
  update();
}

void CPreviewArea::SetSelection(const helper::Area& area) {
  m_selection = area;
  update();
}

QRectF CPreviewArea::BedRect() const {
  const double w = m_bed.m_dRight - m_bed.m_dLeft, h = m_bed.m_dBottom - m_bed.m_dTop;
  const QRectF all = QRectF(rect()).adjusted(4, 4, -4, -4);
  if (w <= 0 || h <= 0 || all.width() <= 0 || all.height() <= 0) return all;
  const double scale = std::min(all.width() / w, all.height() / h);
  QRectF r(0, 0, w * scale, h * scale);
  r.moveCenter(all.center());
  return r;
}

QPointF CPreviewArea::ToDevice(const QPointF& p) const {
  const QRectF r = BedRect();
  const double fx = std::clamp((p.x() - r.left()) / r.width(), 0.0, 1.0);
  const double fy = std::clamp((p.y() - r.top()) / r.height(), 0.0, 1.0);
  return {m_bed.m_dLeft + fx * (m_bed.m_dRight - m_bed.m_dLeft),
          m_bed.m_dTop + fy * (m_bed.m_dBottom - m_bed.m_dTop)};
}

QPointF CPreviewArea::ToWidget(double x, double y) const {
  const QRectF r = BedRect();
  const double w = m_bed.m_dRight - m_bed.m_dLeft, h = m_bed.m_dBottom - m_bed.m_dTop;
  if (w <= 0 || h <= 0) return r.topLeft();
  return {r.left() + (x - m_bed.m_dLeft) / w * r.width(), r.top() + (y - m_bed.m_dTop) / h * r.height()};
}

void CPreviewArea::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), palette().window());
  const QRectF bed = BedRect();
  painter.fillRect(bed, Qt::white);
  if (!m_image.isNull()) painter.drawImage(bed, m_image);
  const QRectF selected(ToWidget(m_selection.m_dLeft, m_selection.m_dTop),
                        ToWidget(m_selection.m_dRight, m_selection.m_dBottom));
  // What lies outside the area is dimmed, so the area reads at a glance on any picture.
  QPainterPath outside;
  outside.addRect(bed);
  QPainterPath inside;
  inside.addRect(selected);
  painter.fillPath(outside.subtracted(inside), QColor(0, 0, 0, 90));
  painter.setPen(QPen(palette().highlight().color(), 1.5, Qt::DashLine));
  painter.drawRect(selected);
  painter.setPen(palette().dark().color());
  painter.drawRect(bed);
}

void CPreviewArea::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  m_bDragging = true;
  m_dragStart = event->position();
}

void CPreviewArea::mouseMoveEvent(QMouseEvent* event) {
  if (m_bDragging) DragTo(event->position());
}

void CPreviewArea::mouseReleaseEvent(QMouseEvent* event) {
  if (!m_bDragging || event->button() != Qt::LeftButton) return;
  m_bDragging = false;
  if ((event->position() - m_dragStart).manhattanLength() < 4) {
    m_selection = m_bed;
    update();
    if (m_onSelected) m_onSelected(m_selection);
    return;
  }
  DragTo(event->position());
}

void CPreviewArea::DragTo(const QPointF& p) {
  const QPointF a = ToDevice(m_dragStart), b = ToDevice(p);
  m_selection = {std::min(a.x(), b.x()), std::min(a.y(), b.y()), std::max(a.x(), b.x()),
                 std::max(a.y(), b.y())};
  update();
  if (m_onSelected) m_onSelected(m_selection);
}

}  // namespace fw
