#pragma once

#include <QTabWidget>

namespace fw {

class CGalleryPage;

// The property sheet that fills the view: the three pages as tabs, in order.
class CGallerySheet : public QTabWidget {
  Q_OBJECT

 public:
  explicit CGallerySheet(QWidget* parent = nullptr);

  void AddPage(CGalleryPage* pPage);
  CGalleryPage* Page(int nIndex) const;
};

}  // namespace fw
