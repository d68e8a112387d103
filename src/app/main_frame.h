#pragma once

#include <QMainWindow>
#include <map>
#include <string>
#include <string_view>

#include "base/global_memory.h"
#include "image/dib_image.h"

class QAction;
class QLabel;
class QMenu;
class QToolButton;

namespace fw {

class CFolioweaveApp;
class CFolioweaveView;

// The names of the menu, toolbar and accelerator commands: each is its action's object name.
using CommandName = std::string_view;
inline constexpr CommandName kCmdNewGallery = "newGallery";
inline constexpr CommandName kCmdFileNew = "newDefaultGallery";
inline constexpr CommandName kCmdFileOpen = "open";
inline constexpr CommandName kCmdFileSave = "save";
inline constexpr CommandName kCmdFileSaveAs = "saveAs";
inline constexpr CommandName kCmdAcquire = "acquire";
inline constexpr CommandName kCmdSelectSource = "selectSource";
inline constexpr CommandName kCmdAppExit = "exit";
inline constexpr CommandName kCmdViewToolbar = "toggleToolbar";
inline constexpr CommandName kCmdViewStatusBar = "toggleStatusBar";
inline constexpr CommandName kCmdHelpTopics = "helpTopics";
inline constexpr CommandName kCmdAppAbout = "about";
inline constexpr CommandName kCmdContextHelp = "contextHelp";
inline constexpr CommandName kCmdHelp = "help";
inline constexpr CommandName kCmdPreferences = "preferences";
// The recent-file commands, "recentFile1" for the first entry of the File menu's list.
std::string RecentFileCommand(int nEntry);

// The main window: menu, toolbar and status bar around the view. Project files dropped on it are
// opened; closing it asks the application, which refuses while a build runs.
class CMainFrame : public QMainWindow {
  Q_OBJECT

 public:
  explicit CMainFrame(CFolioweaveApp& app);

  CFolioweaveView* View() const { return m_pView; }
  QAction* Action(CommandName command) const;
  void UpdateRecentFileMenu(const QStringList& files);
  // Every command's enabled state from one place: the file commands and Acquire are off while a
  // build runs, which would otherwise refuse them without a word.
  void UpdateActions();
  // Before the window is first shown: the size and place it had when it last closed (QSettings
  // MainWindow/Geometry), else a size that uses most of the screen.
  void RestoreWindowGeometry();
  // One transfer of the Acquire command ended (the TWAIN session's image notice): the DIB, now owned
  // here, or null for a failed or cancelled transfer. Shows the "Acquired Image" dialog, writes the JPEG
  // and adds it to the view's working list.
  virtual void OnImageAcquired(GlobalHandle dib);

 protected:
  void closeEvent(QCloseEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dropEvent(QDropEvent* event) override;

 private:
  QAction* AddCommand(QMenu* menu, CommandName command, const QString& text, const QString& prompt,
                      const QKeySequence& shortcut = {});
  void CreateMenus();
  void CreateToolBar();
  void CreateStatusBar();
  bool BuildRunning() const;
  // Says why a window close or a dropped file is refused while a build runs.
  void SayBuildRunning();

  CFolioweaveApp& m_app;
  CFolioweaveView* m_pView = nullptr;
  std::map<std::string, QAction*, std::less<>> m_actions;
  QMenu* m_pFileMenu = nullptr;
  QAction* m_pRecentSeparator = nullptr;
  std::vector<QAction*> m_recentActions;
  // The status bar's way to the folder the last build wrote, and the project it was built from.
  QToolButton* m_pOpenFolder = nullptr;
  QString m_strWrittenFolder;
  QString m_strWrittenProject;
  // The last acquired bitmap, kept until the next one arrives.
  DibImage m_dib;
};

}  // namespace fw
