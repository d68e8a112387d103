/*
 * Keeps undo steps as before and after snapshots of the page's working list and builds the Edit
 * menu that drives them. An edit changes the list first and then calls Record, which pushes a
 * step; undoing or redoing it hands a snapshot to the page through Show. The menu actions call
 * ListEdits rather than the stack, so that a pending caption is stored first, while the stack's
 * signals keep their text and enabled state current.
 */
#include "ui/list_edits.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QUndoCommand>
#include <tuple>

#include "ui/drag_list_ctrl.h"
#include "ui/page_host.h"
#include "ui/thumb_page.h"

namespace fw {

// One step: the whole list before and after, since a sort or a drag moves every row.
class ListEditCommand : public QUndoCommand {
 public:
  ListEditCommand(ListEdits& edits, const QString& text, ImageList before, ImageList after)
      : QUndoCommand(text), m_edits(edits), m_before(std::move(before)), m_after(std::move(after)) {}

  void undo() override { m_edits.Show(m_before); }
  void redo() override {
    // The first redo is the push of an edit already made.
    if (m_bDone) m_edits.Show(m_after);
    m_bDone = true;
  }

 private:
  // The stack that owns this command is a member of the same ListEdits, so the reference holds
  // while the command is on the stack.
  ListEdits& m_edits;
  ImageList m_before;
  ImageList m_after;
  bool m_bDone = false;
};

ListEdits::ListEdits(CThumbPage& page) : QObject(&page), m_page(page) {
  // Each step holds two copies of the list; a long session of a large gallery stays bounded.
  m_stack.setUndoLimit(100);
}

// The caller must copy the list before editing, since the after state is read from the page here.
// An unchanged list adds no step and so keeps the redo steps, which a push would discard.
void ListEdits::Record(const QString& text, const ImageList& before) {
  if (m_bRecording || m_page.Host().WorkList() == before) return;
  m_stack.push(new ListEditCommand(*this, text, before, m_page.Host().WorkList()));
}

void ListEdits::Undo() {
  if (!m_page.List() || !m_page.List()->isEnabled()) return;
  // A caption still being typed becomes its own step first, so undo takes back the latest edit.
  m_page.StorePendingCaption();
  // Despite its name, the flag is set while a step is replayed: a Record call made during Show
  // then returns at once instead of pushing a new step. It is set after StorePendingCaption, whose
  // edit must still be recorded.
  m_bRecording = true;
  m_stack.undo();
  m_bRecording = false;
}

void ListEdits::Redo() {
  if (!m_page.List() || !m_page.List()->isEnabled()) return;
  m_page.StorePendingCaption();
  m_bRecording = true;
  m_stack.redo();
  m_bRecording = false;
}

void ListEdits::Show(const ImageList& list) { m_page.ShowList(list); }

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
