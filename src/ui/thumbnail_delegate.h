#pragma once

#include <QStyledItemDelegate>
#include <functional>

namespace fw {

class CThumbnailLoader;

// Draws each row of the image list with the small picture of its photo before its name. The picture
// comes from the loader; until it is ready the row keeps its place blank, so the text never jumps.
// A row for which the path function gives an empty path (a missing file) keeps its own icon.
//
// Threads: the UI thread only; painting never waits for a picture.
class CThumbnailDelegate : public QStyledItemDelegate {
  Q_OBJECT

 public:
  using PathFn = std::function<QString(const QModelIndex& index)>;
  CThumbnailDelegate(CThumbnailLoader& loader, PathFn path, QObject* parent = nullptr);

 protected:
  void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override;

 private:
  CThumbnailLoader& m_loader;
  PathFn m_path;
  QPixmap m_blank;
};

}  // namespace fw
