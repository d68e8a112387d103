#pragma once

#include <QFileSystemWatcher>
#include <QObject>
#include <QString>
#include <QStringList>
#include <memory>
#include <string>

#include "app/frame_twain_host.h"
#include "app/project_file_guard.h"
#include "document/folioweave_doc.h"
#include "document/new_gallery_choice.h"
#include "twain/twain_session.h"

namespace fw {

class CMainFrame;
class CFolioweaveView;

// The application: start-up, the one document with its main window and view, the file commands
// (New, Open, Save, Save As, the recent-file list, Exit) and the gate that offers to save a
// modified gallery before it is replaced or the program ends.
//
// Threads: the UI thread only.
class CFolioweaveApp : public QObject {
  Q_OBJECT

 public:
  static constexpr int kRecentFileCount = 4;
  // The document string's window title.
  static QString WindowTitle() { return QStringLiteral("Folioweave Application"); }

  CFolioweaveApp();
  ~CFolioweaveApp() override;

  // The start-up: command line (the program's arguments, the program name first), settings,
  // document, main window, first gallery. False ends the program.
  bool InitInstance(const QStringList& arguments);

  // File > New with the "Gallery Properties" dialog, and the toolbar's New with the defaults.
  void OnNewGallery();
  void OnNewDefaultGallery();
  void OnAppAbout();
  void OnFileOpen();
  bool OnFileSave();
  bool OnFileSaveAs();
  void OnAppExit();

  // Opens a project after offering to save the current gallery; false when it was not opened.
  bool OpenDocumentFile(const QString& path);
  // An entry of the recent-file list; one whose file has gone is dropped from the list.
  bool OpenRecentFile(const QString& path);
  // Offers to save a modified gallery; false when the user cancelled or the save failed.
  bool SaveModified();
  // Whether the main window may close now (not while a build runs, and only past the save gate).
  bool CanCloseFrame();

  CFolioweaveDoc& Document() { return m_doc; }
  TwainSession& Twain() { return m_twain; }
  CMainFrame* MainFrame() const { return m_pMainFrame.get(); }
  CFolioweaveView* View() const;
  const QString& PathName() const { return m_strPathName; }
  QStringList RecentFiles() const { return m_recentFiles; }
  // The document's title: the project file's name, or "Untitled" for a new gallery.
  QString DocumentTitle() const;
  void UpdateCaption();
  // The project file was changed by another program: offers to reload it (once per change), unless a
  // box or a build is in the way; the save asks again before it would overwrite that change.
  void CheckOutsideChange();

  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // The framework's new-file command: the save gate, then the document from the current choice.
  bool OnFileNew();
  bool DoSave(const QString& path);
  // Reads the project under the file lock; no save gate (the callers have passed it).
  bool LoadDocumentFile(const QString& full);
  void WatchFile(const QString& full);
  bool BuildRunning() const;
  void AddToRecentFileList(const QString& path);
  void LoadRecentFileList();
  void SaveRecentFileList();

  // Made last at start-up with the main window as its parent; it asks before closing at the end.
  void InitTwain();

  CFolioweaveDoc m_doc;
  TwainSession m_twain;
  FrameTwainHost m_twainHost{*this};
  // What the last File > New chose; the toolbar's New clears only the chosen-directory flag.
  NewGalleryChoice m_newChoice;
  std::unique_ptr<CMainFrame> m_pMainFrame;
  QString m_strPathName;
  QStringList m_recentFiles;
  ProjectFileGuard m_fileGuard;
  QFileSystemWatcher m_watcher;
  bool m_bAskingReload = false;
};

}  // namespace fw
