#include "ui/gallery_sheet.h"

#include "ui/gallery_page.h"

namespace fw {

CGallerySheet::CGallerySheet(QWidget* parent) : QTabWidget(parent) {
  // The sheet's own title is never shown: it has no caption bar.
  setWindowTitle(QStringLiteral("Folioweave"));
  setDocumentMode(false);
}

void CGallerySheet::AddPage(CGalleryPage* pPage) { addTab(pPage, pPage->Title()); }

CGalleryPage* CGallerySheet::Page(int nIndex) const { return qobject_cast<CGalleryPage*>(widget(nIndex)); }

}  // namespace fw
