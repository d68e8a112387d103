#pragma once

#include <QMainWindow>
#include <map>

class QAction;
class QLabel;
class QMenu;

namespace fw {

class CFolioweaveApp;
class CFolioweaveView;

// Command numbers of the menu, toolbar and accelerators.
enum Command {
  kCmdNewGallery = 32773,
  kCmdFileNew = 57600,
  kCmdFileOpen = 57601,
  kCmdFileSave = 57603,
  kCmdFileSaveAs = 57604,
  kCmdAcquire = 32775,
  kCmdSelectSource = 32774,
  kCmdRecentFile1 = 57616,
  kCmdAppExit = 57665,
  kCmdViewToolbar = 59392,
  kCmdViewStatusBar = 59393,
  kCmdHelpTopics = 57667,
  kCmdAppAbout = 57664,
  kCmdContextHelp = 57669,
  kCmdHelp = 57670,
};

// The main window: menu, toolbar and status bar around the view. Project files dropped on it are
// opened; closing it asks the application, which refuses while a build runs.
class CMainFrame : public QMainWindow {
  Q_OBJECT

 public:
  explicit CMainFrame(CFolioweaveApp& app);

  CFolioweaveView* View() const { return m_pView; }
  QAction* Action(int nCommand) const;
  void UpdateRecentFileMenu(const QStringList& files);

 protected:
  void closeEvent(QCloseEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dropEvent(QDropEvent* event) override;

 private:
  QAction* AddCommand(QMenu* menu, int nCommand, const QString& text, const QString& prompt,
                      const QKeySequence& shortcut = {});
  void CreateMenus();
  void CreateToolBar();
  void CreateStatusBar();

  CFolioweaveApp& m_app;
  CFolioweaveView* m_pView = nullptr;
  std::map<int, QAction*> m_actions;
  QMenu* m_pFileMenu = nullptr;
  QAction* m_pRecentSeparator = nullptr;
  std::vector<QAction*> m_recentActions;
};

}  // namespace fw
