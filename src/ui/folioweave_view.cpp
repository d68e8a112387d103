#include "ui/folioweave_view.h"

#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>

#include "document/folioweave_doc.h"
#include "ui/gallery_sheet.h"
#include "ui/html_options_page.h"
#include "ui/html_thumb_page.h"
#include "ui/list_edits.h"
#include "ui/message_box.h"
#include "ui/open_link.h"
#include "ui/program_settings.h"
#include "ui/progress_dialog.h"
#include "ui/thumb_page.h"

namespace fw {

CFolioweaveView::CFolioweaveView(CFolioweaveDoc& doc, QWidget* parent) : QWidget(parent), m_doc(doc) {
  m_openPage = [this](const QString& path) {
    QPointer<CFolioweaveView> self(this);
    OpenFileWithDesktopOpener(path, [self, path](bool bTaken, const QString& why) {
      if (bTaken || !self) return;
      ShowMessage(self->window(), QMessageBox::Warning, QStringLiteral("Folioweave"),
                  tr("Cannot open %1.\n\n%2").arg(path, why));
    });
  };
  m_pSheet = new CGallerySheet(this);
  m_pThumbPage = new CThumbPage(*this, m_pSheet);
  m_pSheet->AddPage(m_pThumbPage);
  m_pImagePage = new CHTMLThumbPage(*this, m_pSheet);
  m_pSheet->AddPage(m_pImagePage);
  m_pHtmlPage = new CHTMLOptionsPage(*this, m_pSheet);
  m_pSheet->AddPage(m_pHtmlPage);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(4, 4, 4, 4);
  layout->addWidget(m_pSheet);
  // Saving applies the edits still pending in the pages.
  m_doc.m_applyChanges = [this] { ApplyChanges(); };
  m_bApplyFirst = ProgramSettings::Load().m_bApplyFirst;
}

CFolioweaveView::~CFolioweaveView() {
  m_doc.m_applyChanges = nullptr;
  m_workList.clear();
}

void CFolioweaveView::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setPen(Qt::black);
  painter.setBrush(palette().color(QPalette::Light));
  painter.drawRect(rect().adjusted(0, 0, -1, -1));
}

void CFolioweaveView::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  if (m_bSized || window() == this) return;
  // The main window is fitted to the sheet once; later sizes are the user's. A little wider than the
  // sheet needs, so that a long image directory stays readable.
  m_bSized = true;
  window()->resize(window()->sizeHint().expandedTo(QSize(680, 560)));
}

void CFolioweaveView::UpdateAllPages() {
  m_pImagePage->UpdateControls();
  m_pHtmlPage->UpdateControls();
  m_pThumbPage->UpdateControls();
}

void CFolioweaveView::MarkModified() {
  m_bModified = true;
  UpdateAllPages();
}

void CFolioweaveView::ClearModified() {
  m_bModified = false;
  UpdateAllPages();
}

bool CFolioweaveView::ApplyChanges() {
  // The worker reads the document while it holds the lock; edits wait until the build is over.
  if (m_doc.IsBuildRunning()) return false;
  // Nothing is applied until every field is right; the first wrong one is shown with its reason.
  for (CGalleryPage* page :
       {static_cast<CGalleryPage*>(m_pImagePage), static_cast<CGalleryPage*>(m_pHtmlPage),
        static_cast<CGalleryPage*>(m_pThumbPage)}) {
    CGalleryPage::Problem problem = page->FirstProblem();
    if (!problem.m_pField) continue;
    m_pSheet->setCurrentWidget(page);
    ShowMessage(window(), QMessageBox::Warning, QStringLiteral("Folioweave"), problem.m_strText);
    // A field its check box or choice has turned off can still hold a value from elsewhere; it is
    // opened for the correction until the page's rules next run.
    problem.m_pField->setEnabled(true);
    problem.m_pField->setFocus(Qt::OtherFocusReason);
    if (auto* edit = qobject_cast<QLineEdit*>(problem.m_pField)) edit->selectAll();
    return false;
  }
  // One step of Edit > Undo, which takes back every setting it changed.
  m_pThumbPage->Edits().StorePendingCaption();
  const GallerySettings before = m_doc;
  const bool bWasModified = m_doc.IsModified();
  m_pImagePage->SaveToDocument();
  m_pHtmlPage->SaveToDocument();
  m_pThumbPage->SaveToDocument();
  m_doc.SetImageList(m_workList);
  ClearModified();
  m_doc.SetModifiedFlag(true);
  m_pThumbPage->Edits().RecordApply(before, bWasModified);
  emit DocumentChanged();
  return true;
}

GallerySettings CFolioweaveView::PageSettings() {
  // The pages write only into the document, so they write into it for a moment and it is put back;
  // never while a build reads it.
  ImageList images = std::move(m_doc.m_images);
  m_doc.m_images.clear();
  GallerySettings shown = m_doc;
  if (!m_doc.IsBuildRunning()) {
    const GallerySettings stored = shown;
    const ImageList work = m_workList;
    for (CGalleryPage* page :
         {static_cast<CGalleryPage*>(m_pImagePage), static_cast<CGalleryPage*>(m_pHtmlPage),
          static_cast<CGalleryPage*>(m_pThumbPage)})
      if (page) page->SaveToDocument();
    shown = m_doc;
    shown.m_images.clear();
    static_cast<GallerySettings&>(m_doc) = stored;
    m_workList = work;
  }
  m_doc.m_images = std::move(images);
  return shown;
}

void CFolioweaveView::ShowPageSettings(const GallerySettings& settings) {
  if (m_doc.IsBuildRunning()) return;
  ImageList images = std::move(m_doc.m_images);
  m_doc.m_images.clear();
  const GallerySettings stored = m_doc;
  static_cast<GallerySettings&>(m_doc) = settings;
  m_doc.m_images.clear();
  m_pImagePage->LoadFromDocument();
  m_pHtmlPage->LoadFromDocument();
  m_pThumbPage->LoadFromDocument();
  static_cast<GallerySettings&>(m_doc) = stored;
  m_doc.m_images = std::move(images);
  GallerySettings shown = settings;
  shown.m_images.clear();
  m_bModified = !(shown == stored) || m_workList != m_doc.m_images;
  UpdateAllPages();
  emit DocumentChanged();
}

void CFolioweaveView::DiscardChanges() {
  m_workList = m_doc.m_images;
  m_pImagePage->LoadFromDocument();
  m_pHtmlPage->LoadFromDocument();
  m_pThumbPage->LoadFromDocument();
  ClearModified();
}

void CFolioweaveView::RefreshImageList() { m_pThumbPage->RebuildList(); }

std::string CFolioweaveView::GetImageDirectory() const { return m_pThumbPage->ImageDirectory(); }

void CFolioweaveView::OnInitialUpdate() {
  m_workList = m_doc.m_images;
  m_pImagePage->LoadFromDocument();
  m_pHtmlPage->LoadFromDocument();
  m_pThumbPage->LoadFromDocument();
  if (m_doc.m_bImagesMoved) m_doc.SetModifiedFlag(true);
  ClearModified();
  emit DocumentChanged();
}

void CFolioweaveView::OnGenerate() { StartBuild(false); }
void CFolioweaveView::OnViewGallery() { StartBuild(true); }

void CFolioweaveView::ReloadProgramSettings() {
  m_bApplyFirst = ProgramSettings::Load().m_bApplyFirst;
  UpdateAllPages();
}

void CFolioweaveView::StartBuild(bool bView) {
  if (m_pProgress) return;
  // Applied as Apply would, one step of Undo; a field out of its range stops the build there.
  if (m_bModified && m_bApplyFirst && !ApplyChanges()) return;
  m_pProgress = new CProgressDialog(*this);
  // Without pending edits the pages show the document already; reloading them would also end the
  // undo history, which a build leaves as it is.
  if (m_bModified) {
    DiscardChanges();
  } else {
    m_pThumbPage->CancelTimeSort();
    UpdateAllPages();
  }
  m_pProgress->show();
  m_pProgress->StartBuild(m_doc, bView);
  emit BuildStarted();
  emit DocumentChanged();
}

void CFolioweaveView::BuildEnded() {
  m_pProgress = nullptr;
  // A build changes no setting, so the pages need no reload; what was typed meanwhile stays pending.
  if (m_bModified) {
    UpdateAllPages();
  } else if (m_workList != m_doc.m_images) {
    // The build left out photos that are missing: the list shows the ones it kept.
    DiscardChanges();
  } else {
    // The rows are made again from the photos, which may have changed; the undo history stays.
    RefreshImageList();
    UpdateAllPages();
  }
  emit BuildFinished();
}

}  // namespace fw
