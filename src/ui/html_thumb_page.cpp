#include "ui/html_thumb_page.h"

namespace fw {

CHTMLThumbPage::CHTMLThumbPage(PageHost& host, QWidget* parent)
    : CGalleryPage(host, tr("Image Options"), parent) {}

// Its controls come with the page's own work; until then it shows only the four buttons.
void CHTMLThumbPage::CreateControls() {}
void CHTMLThumbPage::DoLoadFromDocument() {}
void CHTMLThumbPage::DoSaveToDocument() {}

}  // namespace fw
