#pragma once

#include <QObject>
#include <QString>
#include <QUndoStack>

#include "document/gallery_settings.h"
#include "document/image_entry.h"

class QMenu;
class QMenuBar;

namespace fw {

class CFolioweaveDoc;
class CThumbPage;

// The undo history behind Edit > Undo: every edit of the Thumbnails page's list (add, remove, group,
// caption, move, sort) is one step holding the working list before and after it, so undoing never
// depends on how the edit was made; every Apply is one step holding the document's settings before
// and after it. The pages' settings edits are not steps of their own: Apply takes them in, and those
// still pending before a list edit (or an undo) become a step then, so the steps keep the order the
// person worked in. Loading the pages from the document (New, Open, Cancel, a build) starts a new
// history.
//
// Threads: the UI thread only.
class CListEdits : public QObject {
  Q_OBJECT

 public:
  explicit CListEdits(CThumbPage& page);

  // Records an edit already made: the list was `before` and is now the page's working list. Nothing
  // is recorded when the list did not change.
  void Record(const QString& text, const ImageList& before);
  // Records an Apply already made: the document held `before` (and its modified flag bWasModified)
  // and now holds what the pages applied. Nothing is recorded when Apply changed nothing.
  void RecordApply(const GallerySettings& before, bool bWasModified);
  // Before an Apply: a caption still being typed becomes a step of its own, and the settings edited
  // meanwhile are left for the Apply's step.
  void StorePendingCaption();
  void Undo();
  void Redo();
  // Starts a new history from what the pages show now.
  void Clear();

  QUndoStack& Stack() { return m_stack; }
  // An undo or redo is being carried out (the pages may be reloading for it).
  bool Replaying() const { return m_bRecording; }

 private:
  friend class CListEditCommand;
  friend class CSettingsCommand;
  friend class CApplyCommand;
  void Show(const ImageList& list);
  CFolioweaveDoc& Document();
  // Settings edited on the pages since the last step become a step of their own.
  void StorePendingSettings();
  // The pages show `shown` (the working list stays); the sheet is modified when that differs from the
  // document.
  void ShowSettings(const GallerySettings& shown);

  CThumbPage& m_page;
  QUndoStack m_stack;
  bool m_bRecording = false;
  bool m_bHoldSettings = false;
  GallerySettings m_shown;  // the settings the pages showed after the last step (no image list)
};

// Adds the Edit menu (Undo, Redo, Delete, Sort by Name / Date Taken / File Time) for the page's list.
QMenu* AddEditMenu(QMenuBar* bar, CThumbPage& page);

}  // namespace fw
