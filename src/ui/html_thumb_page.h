#pragma once

#include "ui/gallery_page.h"

namespace fw {

// The "Image Options" page of the gallery sheet.
class CHTMLThumbPage : public CGalleryPage {
  Q_OBJECT

 public:
  explicit CHTMLThumbPage(PageHost& host, QWidget* parent = nullptr);

 protected:
  void CreateControls() override;
  void DoLoadFromDocument() override;
  void DoSaveToDocument() override;
};

}  // namespace fw
