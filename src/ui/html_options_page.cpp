#include "ui/html_options_page.h"

namespace fw {

CHTMLOptionsPage::CHTMLOptionsPage(PageHost& host, QWidget* parent)
    : CGalleryPage(host, tr("HTML Options"), parent) {}

// Its controls come with the page's own work; until then it shows only the four buttons.
void CHTMLOptionsPage::CreateControls() {}
void CHTMLOptionsPage::DoLoadFromDocument() {}
void CHTMLOptionsPage::DoSaveToDocument() {}

}  // namespace fw
