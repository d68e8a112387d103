#include "ui/thumbnail_delegate.h"

#include <QApplication>
#include <QStyle>

#include "ui/thumbnail_loader.h"

namespace fw {

CThumbnailDelegate::CThumbnailDelegate(CThumbnailLoader& loader, PathFn path, QObject* parent)
    : QStyledItemDelegate(parent),
      m_loader(loader),
      m_path(std::move(path)),
      m_blank(loader.Side(), loader.Side()) {
  m_blank.fill(Qt::transparent);
}

void CThumbnailDelegate::initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const {
  QStyledItemDelegate::initStyleOption(option, index);
  const QSize side(m_loader.Side(), m_loader.Side());
  option->decorationSize = side;
  option->features |= QStyleOptionViewItem::HasDecoration;
  const QString path = m_path(index);
  if (path.isEmpty()) return;
  QPixmap picture = m_loader.Picture(path);
  if (!picture.isNull()) {
    option->icon = QIcon(picture);
  } else if (m_loader.Failed(path)) {
    // A file that is there but cannot be read as a picture.
    option->icon = QApplication::style()->standardIcon(QStyle::SP_FileIcon);
  } else {
    option->icon = QIcon(m_blank);
  }
}

}  // namespace fw
