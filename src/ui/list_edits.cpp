#include "ui/list_edits.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QUndoCommand>
#include <tuple>

#include "document/folioweave_doc.h"
#include "ui/drag_list_ctrl.h"
#include "ui/page_host.h"
#include "ui/thumb_page.h"

namespace fw {

// One step: the whole list before and after, since a sort or a drag moves every row.
class CListEditCommand : public QUndoCommand {
 public:
  CListEditCommand(CListEdits& edits, const QString& text, ImageList before, ImageList after)
      : QUndoCommand(text), m_edits(edits), m_before(std::move(before)), m_after(std::move(after)) {}

  void undo() override { m_edits.Show(m_before); }
  void redo() override {
    // The first redo is the push of an edit already made.
    if (m_bDone) m_edits.Show(m_after);
    m_bDone = true;
  }

 private:
  CListEdits& m_edits;
  ImageList m_before;
  ImageList m_after;
  bool m_bDone = false;
};

// Settings edited on the pages and not yet applied, as a step before a later one.
class CSettingsCommand : public QUndoCommand {
 public:
  CSettingsCommand(CListEdits& edits, GallerySettings before, GallerySettings after)
      : QUndoCommand(QObject::tr("Settings")),
        m_edits(edits),
        m_before(std::move(before)),
        m_after(std::move(after)) {}

  void undo() override { m_edits.ShowSettings(m_before); }
  void redo() override {
    if (m_bDone) m_edits.ShowSettings(m_after);
    m_bDone = true;
  }

 private:
  CListEdits& m_edits;
  GallerySettings m_before;
  GallerySettings m_after;
  bool m_bDone = false;
};

// One Apply: the document's settings and list before and after it. Undone, the pages show again what
// they showed before it; the list edits it applied become pending again, each still its own step.
class CApplyCommand : public QUndoCommand {
 public:
  CApplyCommand(CListEdits& edits, GallerySettings before, GallerySettings after, GallerySettings shownBefore,
                bool bWasModified)
      : QUndoCommand(QObject::tr("Apply")),
        m_edits(edits),
        m_before(std::move(before)),
        m_after(std::move(after)),
        m_shownBefore(std::move(shownBefore)),
        m_bWasModified(bWasModified) {}

  void undo() override {
    CFolioweaveDoc& doc = m_edits.Document();
    // A save since this Apply cleared the flag; the file then holds what is taken back.
    const bool bModified = m_bWasModified || !doc.IsModified();
    static_cast<GallerySettings&>(doc) = m_before;
    doc.SetModifiedFlag(bModified);
    m_edits.ShowSettings(m_shownBefore);
  }
  void redo() override {
    if (m_bDone) {
      CFolioweaveDoc& doc = m_edits.Document();
      static_cast<GallerySettings&>(doc) = m_after;
      doc.SetModifiedFlag(true);
      GallerySettings shown = m_after;
      shown.m_images.clear();
      m_edits.ShowSettings(shown);
    }
    m_bDone = true;
  }

 private:
  CListEdits& m_edits;
  GallerySettings m_before;
  GallerySettings m_after;
  GallerySettings m_shownBefore;
  bool m_bWasModified;
  bool m_bDone = false;
};

CListEdits::CListEdits(CThumbPage& page) : QObject(&page), m_page(page) {
  // Each step holds two copies of the list; a long session of a large gallery stays bounded.
  m_stack.setUndoLimit(100);
}

void CListEdits::Record(const QString& text, const ImageList& before) {
  if (m_bRecording || m_page.Host().WorkList() == before) return;
  if (!m_bHoldSettings) StorePendingSettings();
  m_stack.push(new CListEditCommand(*this, text, before, m_page.Host().WorkList()));
}

void CListEdits::RecordApply(const GallerySettings& before, bool bWasModified) {
  if (m_bRecording) return;
  GallerySettings after = m_page.Host().Document();
  GallerySettings shown = after;
  shown.m_images.clear();
  if (after == before) {
    m_shown = std::move(shown);
    return;
  }
  // The settings edited since the last step are part of this one.
  m_stack.push(new CApplyCommand(*this, before, std::move(after), m_shown, bWasModified));
  m_shown = std::move(shown);
}

CFolioweaveDoc& CListEdits::Document() { return m_page.Host().Document(); }

void CListEdits::StorePendingCaption() {
  m_bHoldSettings = true;
  m_page.StorePendingCaption();
  m_bHoldSettings = false;
}

void CListEdits::Clear() {
  // An undo or redo reloads the pages; that continues the history.
  if (m_bRecording) return;
  m_stack.clear();
  m_shown = m_page.Host().PageSettings();
}

void CListEdits::StorePendingSettings() {
  GallerySettings shown = m_page.Host().PageSettings();
  if (shown == m_shown) return;
  m_stack.push(new CSettingsCommand(*this, m_shown, shown));
  m_shown = std::move(shown);
}

void CListEdits::ShowSettings(const GallerySettings& shown) {
  m_shown = shown;
  m_page.Host().ShowPageSettings(shown);
}

void CListEdits::Undo() {
  if (!m_page.List() || !m_page.List()->isEnabled()) return;
  // A caption still being typed becomes its own step first, so undo takes back the latest edit.
  m_page.StorePendingCaption();
  StorePendingSettings();
  m_bRecording = true;
  m_stack.undo();
  m_bRecording = false;
}

void CListEdits::Redo() {
  if (!m_page.List() || !m_page.List()->isEnabled()) return;
  m_page.StorePendingCaption();
  StorePendingSettings();
  m_bRecording = true;
  m_stack.redo();
  m_bRecording = false;
}

void CListEdits::Show(const ImageList& list) { m_page.ShowList(list); }

QMenu* AddEditMenu(QMenuBar* bar, CThumbPage& page) {
  QMenu* edit = bar->addMenu(QObject::tr("&Edit"));
  QUndoStack& stack = page.Edits().Stack();
  auto* undo = edit->addAction(QObject::tr("&Undo"));
  undo->setObjectName(QStringLiteral("editUndo"));
  undo->setShortcut(QKeySequence::Undo);
  // Disabled by hand because the stack signals changes only, and the menu is expected to start
  // with an empty history.
  undo->setEnabled(false);
  QObject::connect(undo, &QAction::triggered, &page, [&page] { page.Edits().Undo(); });
  QObject::connect(&stack, &QUndoStack::canUndoChanged, undo, &QAction::setEnabled);
  QObject::connect(&stack, &QUndoStack::undoTextChanged, undo, [undo](const QString& text) {
    undo->setText(text.isEmpty() ? QObject::tr("&Undo") : QObject::tr("&Undo %1").arg(text));
  });
  auto* redo = edit->addAction(QObject::tr("&Redo"));
  redo->setObjectName(QStringLiteral("editRedo"));
  redo->setShortcuts({QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z), QKeySequence(Qt::CTRL | Qt::Key_Y)});
  redo->setEnabled(false);
  QObject::connect(redo, &QAction::triggered, &page, [&page] { page.Edits().Redo(); });
  QObject::connect(&stack, &QUndoStack::canRedoChanged, redo, &QAction::setEnabled);
  QObject::connect(&stack, &QUndoStack::redoTextChanged, redo, [redo](const QString& text) {
    redo->setText(text.isEmpty() ? QObject::tr("&Redo") : QObject::tr("&Redo %1").arg(text));
  });
  edit->addSeparator();
  QMenu* sort = edit->addMenu(QObject::tr("&Sort"));
  for (auto [order, text, name] :
       {std::tuple{ListOrder::kName, QObject::tr("By &Name"), "editSortName"},
        std::tuple{ListOrder::kDateTaken, QObject::tr("By &Date Taken"), "editSortDate"},
        std::tuple{ListOrder::kFileTime, QObject::tr("By &File Time"), "editSortTime"}}) {
    QAction* action = sort->addAction(text);
    action->setObjectName(QString::fromLatin1(name));
    // The order is copied into the lambda, as the loop variable is gone when the action fires.
    QObject::connect(action, &QAction::triggered, &page, [&page, order = order] { page.OnSort(order); });
  }
  return edit;
}

}  // namespace fw
