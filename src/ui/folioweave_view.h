#pragma once

#include <QString>
#include <QWidget>
#include <functional>
#include <string>

#include "document/image_entry.h"
#include "ui/page_host.h"

namespace fw {

class CFolioweaveDoc;
class CGallerySheet;
class CHTMLOptionsPage;
class CHTMLThumbPage;
class CThumbPage;
class CProgressDialog;

// The one view: it fills the main window with the gallery sheet, keeps the working copy of the
// image list and runs the Apply / Cancel / Generate / View protocol of the pages.
//
// Threads: the UI thread only. While a build runs (m_pProgress non-null) the worker reads the
// document; the view then never writes it (Apply does nothing).
class CFolioweaveView : public QWidget, public PageHost {
  Q_OBJECT

 public:
  explicit CFolioweaveView(CFolioweaveDoc& doc, QWidget* parent = nullptr);
  ~CFolioweaveView() override;

  // PageHost
  CFolioweaveDoc& Document() override { return m_doc; }
  ImageList& WorkList() override { return m_workList; }
  void MarkModified() override;
  bool ApplyChanges() override;
  void DiscardChanges() override;
  void OnGenerate() override;
  void OnViewGallery() override;
  bool IsSheetModified() const override { return m_bModified; }
  bool IsBuildInProgress() const override { return m_pProgress != nullptr; }
  bool BuildAppliesEdits() const override { return m_bApplyFirst; }
  // The program's preferences changed (the Preferences dialog): the build buttons follow them.
  void ReloadProgramSettings();
  void RefreshImageList() override;
  GallerySettings PageSettings() override;
  void ShowPageSettings(const GallerySettings& settings) override;

  void ClearModified();
  // The current text of the Thumbnails page's image directory field, not the stored value.
  std::string GetImageDirectory() const;

  // After File > New and File > Open: the working list and the pages from the document.
  void OnInitialUpdate();
  // Called by the progress dialog when the build's worker has ended. Edits still pending stay.
  void BuildEnded();

  // Opens a generated page or folder; the desktop's default program unless a test replaces it.
  void OpenPage(const QString& path) const { m_openPage(path); }
  void SetPageOpener(std::function<void(const QString&)> open) { m_openPage = std::move(open); }

  CGallerySheet* Sheet() const { return m_pSheet; }
  CThumbPage* ThumbPage() const { return m_pThumbPage; }
  CHTMLThumbPage* ImagePage() const { return m_pImagePage; }
  CHTMLOptionsPage* HtmlPage() const { return m_pHtmlPage; }
  // The build's progress window while a build runs, else null.
  CProgressDialog* Progress() const { return m_pProgress; }
  // The main window chose its own size (a remembered geometry): the view does not fit it to the sheet.
  void KeepWindowSize() { m_bSized = true; }

 signals:
  // A build has started: commands that would change the document are off until BuildFinished.
  void BuildStarted();
  // A build's worker has ended and its progress dialog has closed.
  void BuildFinished();
  // A build completed and wrote the gallery's pages into folder; page is the one View opens (View
  // opened it). Comes just before BuildFinished.
  void GalleryWritten(const QString& folder, const QString& page, bool bView);
  // The document's modified flag may have changed (Apply, a build dropped missing images, a load).
  void DocumentChanged();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  std::function<void(const QString&)> m_openPage;
  CGallerySheet* m_pSheet = nullptr;
  CThumbPage* m_pThumbPage = nullptr;
  CHTMLThumbPage* m_pImagePage = nullptr;
  CHTMLOptionsPage* m_pHtmlPage = nullptr;
  bool m_bSized = false;  // the main window has been fitted to the sheet (once)
  bool m_bModified = false;
  bool m_bApplyFirst = false;  // Generate and View apply pending edits (a preference)
  CProgressDialog* m_pProgress = nullptr;
  ImageList m_workList;

  void StartBuild(bool bView);
  void UpdateAllPages();

  CFolioweaveDoc& m_doc;
};

}  // namespace fw
