#pragma once

#include <QObject>
#include <QString>
#include <QUndoStack>

#include "document/image_entry.h"

class QMenu;
class QMenuBar;

namespace fw {

class CThumbPage;

// The undo history of the Thumbnails page's list: every edit (add, remove, group, caption, move, sort)
// is one step holding the working list before and after it, so undoing never depends on how the
// edit was made. Loading the pages from the document (New, Open, Cancel, a build) starts a new
// history.
//
// Threads: the UI thread only.
class ListEdits : public QObject {
  Q_OBJECT

 public:
  explicit ListEdits(CThumbPage& page);

  // Records an edit already made: the list was `before` and is now the page's working list. Nothing
  // is recorded when the list did not change.
  void Record(const QString& text, const ImageList& before);
  void Undo();
  void Redo();
  void Clear() { m_stack.clear(); }

  QUndoStack& Stack() { return m_stack; }

 private:
  friend class ListEditCommand;
  void Show(const ImageList& list);

  CThumbPage& m_page;
  QUndoStack m_stack;
  bool m_bRecording = false;
};

// Adds the Edit menu (Undo, Redo, Delete, Sort by Name / Date Taken / File Time) for the page's list.
QMenu* AddEditMenu(QMenuBar* bar, CThumbPage& page);

}  // namespace fw
