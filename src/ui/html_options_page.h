#pragma once

#include "ui/gallery_page.h"

namespace fw {

// The "HTML Options" page of the gallery sheet.
class CHTMLOptionsPage : public CGalleryPage {
  Q_OBJECT

 public:
  explicit CHTMLOptionsPage(PageHost& host, QWidget* parent = nullptr);

 protected:
  void CreateControls() override;
  void DoLoadFromDocument() override;
  void DoSaveToDocument() override;
};

}  // namespace fw
