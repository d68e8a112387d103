#include "app/main_frame.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QLabel>
#include <QMenuBar>
#include <QMimeData>
#include <QScreen>
#include <QSettings>
#include <QStatusBar>
#include <QStyle>
#include <QToolBar>
#include <QToolButton>
#include <QWhatsThis>

#include "app/folioweave_app.h"
#include "document/image_list_edit.h"
#include "twain/acquired_image.h"
#include "ui/acquired_image_dialog.h"
#include "ui/folioweave_view.h"
#include "ui/gallery_sheet.h"
#include "ui/list_edits.h"
#include "ui/message_box.h"
#include "ui/preferences_dialog.h"
#include "ui/resources.h"
#include "ui/splash_window.h"
#include "ui/string_conversion.h"
#include "ui/thumb_page.h"

namespace fw {

CMainFrame::CMainFrame(CFolioweaveApp& app) : m_app(app) {
  setObjectName(QStringLiteral("mainFrame"));
  InitResources();
  setWindowIcon(QIcon::fromTheme(QStringLiteral("folioweave"), QIcon(QStringLiteral(":/folioweave-64.png"))));
  // The view has to exist before the menus and the status bar: the Edit menu is built on its thumb
  // page, and the status bar connects to its signals.
  m_pView = new CFolioweaveView(app.Document(), this);
  setCentralWidget(m_pView);
  CreateMenus();
  CreateToolBar();
  CreateStatusBar();
  setAcceptDrops(true);
  connect(m_pView, &CFolioweaveView::DocumentChanged, this, [this] { m_app.UpdateCaption(); });
  connect(m_pView, &CFolioweaveView::BuildStarted, this, &CMainFrame::UpdateActions);
  connect(m_pView, &CFolioweaveView::BuildFinished, this, &CMainFrame::UpdateActions);
  ShowSplash(this);
}

std::string RecentFileCommand(int nEntry) { return "recentFile" + std::to_string(nEntry); }

QAction* CMainFrame::Action(CommandName command) const {
  auto it = m_actions.find(command);
  return it == m_actions.end() ? nullptr : it->second;
}

QAction* CMainFrame::AddCommand(QMenu* menu, CommandName command, const QString& text, const QString& prompt,
                                const QKeySequence& shortcut) {
  auto* action = new QAction(text, this);
  action->setObjectName(QString::fromLatin1(command.data(), static_cast<qsizetype>(command.size())));
  // A prompt is "status bar text\ntooltip".
  QStringList parts = prompt.split(QLatin1Char('\n'));
  action->setStatusTip(parts.value(0));
  if (parts.size() > 1) action->setToolTip(parts.value(1));
  if (!shortcut.isEmpty()) action->setShortcut(shortcut);
  if (menu) menu->addAction(action);
  addAction(action);
  m_actions[std::string(command)] = action;
  return action;
}

void CMainFrame::CreateMenus() {
  QMenu* file = menuBar()->addMenu(tr("&File"));
  m_pFileMenu = file;
  AddCommand(file, kCmdNewGallery, tr("&New\tCtrl+N"), tr("Create a new gallery\nNew"),
             QKeySequence(Qt::CTRL | Qt::Key_N));
  AddCommand(file, kCmdFileOpen, tr("&Open...\tCtrl+O"), tr("Open an existing gallery\nOpen"),
             QKeySequence(Qt::CTRL | Qt::Key_O));
  AddCommand(file, kCmdFileSave, tr("&Save\tCtrl+S"), tr("Save the gallery\nSave"),
             QKeySequence(Qt::CTRL | Qt::Key_S));
  AddCommand(file, kCmdFileSaveAs, tr("Save &As..."), tr("Save the gallery with a new name\nSave As"));
  file->addSeparator();
  QMenu* acquire = file->addMenu(tr("A&cquire"));
  QAction* acquireImage = AddCommand(acquire, kCmdAcquire, tr("&Acquire Image..."),
                                     tr("Acquire an image using the TWAIN interface\nAcquire"));
  QAction* selectSource = AddCommand(acquire, kCmdSelectSource, tr("&Select Source..."),
                                     tr("Select a TWAIN source for acquiring images\nSelect Source"));
  // Greyed until the start-up probe has found a source; Select Source is always there.
  acquireImage->setEnabled(false);
  connect(acquireImage, &QAction::triggered, this, [this] { m_app.Twain().AcquireCommand(); });
  connect(selectSource, &QAction::triggered, this, [this] { m_app.Twain().SelectSourceCommand(); });
  // The program's own settings; every build reads them when it starts.
  file->addSeparator();
  AddCommand(file, kCmdPreferences, tr("&Preferences...\tCtrl+,"),
             tr("Change the program's own settings: existing thumbnails, photos at once, opening the "
                "folder\nPreferences"),
             QKeySequence(Qt::CTRL | Qt::Key_Comma));
  connect(Action(kCmdPreferences), &QAction::triggered, this, [this] {
    CPreferencesDialog dialog(this);
    if (dialog.exec() == QDialog::Accepted) m_pView->ReloadProgramSettings();
  });
  m_pRecentSeparator = file->addSeparator();
  for (int i = 0; i < CFolioweaveApp::kRecentFileCount; ++i) {
    QAction* recent = AddCommand(file, RecentFileCommand(i + 1), QString(), tr("Open this gallery"));
    recent->setVisible(false);
    connect(recent, &QAction::triggered, this,
            [this, recent] { m_app.OpenRecentFile(recent->data().toString()); });
    m_recentActions.push_back(recent);
  }
  file->addSeparator();
  AddCommand(file, kCmdAppExit, tr("E&xit"), tr("Quit the application; prompts to save the gallery\nExit"));

  AddEditMenu(menuBar(), *m_pView->ThumbPage());

  QMenu* view = menuBar()->addMenu(tr("&View"));
  QAction* toolbar =
      AddCommand(view, kCmdViewToolbar, tr("&Toolbar"), tr("Show or hide the toolbar\nToggle ToolBar"));
  QAction* status = AddCommand(view, kCmdViewStatusBar, tr("&Status Bar"),
                               tr("Show or hide the status bar\nToggle StatusBar"));
  toolbar->setCheckable(true);
  status->setCheckable(true);
  toolbar->setChecked(true);
  status->setChecked(true);

  QMenu* help = menuBar()->addMenu(tr("&Help"));
  AddCommand(help, kCmdHelpTopics, tr("&Help Topics..."), tr("List Help topics\nHelp Topics"));
  help->addSeparator();
  AddCommand(help, kCmdAppAbout, tr("&About Folioweave..."),
             tr("Display program information, version number and copyright\nAbout"));
  AddCommand(nullptr, kCmdHelp, tr("Help"), tr("Display help for current task or command\nHelp"),
             QKeySequence(Qt::Key_F1));
  AddCommand(nullptr, kCmdContextHelp, tr("Help"),
             tr("Display help for clicked on buttons, menus and windows\nHelp"),
             QKeySequence(Qt::SHIFT | Qt::Key_F1));
  // The toolbar's New makes a default gallery without asking.
  AddCommand(nullptr, kCmdFileNew, tr("New"), tr("Create a new gallery with the default directories\nNew"));

  connect(Action(kCmdNewGallery), &QAction::triggered, &m_app, &CFolioweaveApp::OnNewGallery);
  connect(Action(kCmdFileNew), &QAction::triggered, &m_app, &CFolioweaveApp::OnNewDefaultGallery);
  connect(Action(kCmdFileOpen), &QAction::triggered, &m_app, &CFolioweaveApp::OnFileOpen);
  connect(Action(kCmdFileSave), &QAction::triggered, &m_app, &CFolioweaveApp::OnFileSave);
  connect(Action(kCmdFileSaveAs), &QAction::triggered, &m_app, &CFolioweaveApp::OnFileSaveAs);
  connect(Action(kCmdAppExit), &QAction::triggered, &m_app, &CFolioweaveApp::OnAppExit);
  connect(Action(kCmdAppAbout), &QAction::triggered, &m_app, &CFolioweaveApp::OnAppAbout);
  // There is no help file: help is the What's This text of a control. F1 shows that of the control
  // with the focus; the others show that of the control clicked next.
  for (CommandName command : {kCmdHelpTopics, kCmdContextHelp}) {
    connect(Action(command), &QAction::triggered, this, [] { QWhatsThis::enterWhatsThisMode(); });
  }
  connect(Action(kCmdHelp), &QAction::triggered, this, [] {
    QWidget* focus = QApplication::focusWidget();
    if (focus && !focus->whatsThis().isEmpty()) {
      QWhatsThis::showText(focus->mapToGlobal(focus->rect().center()), focus->whatsThis(), focus);
    } else {
      QWhatsThis::enterWhatsThisMode();
    }
  });
}

void CMainFrame::CreateToolBar() {
  QToolBar* bar = addToolBar(tr("Toolbar"));
  bar->setObjectName(QStringLiteral("toolbar"));
  bar->setMovable(false);
  bar->setFloatable(false);
  bar->setIconSize(QSize(16, 16));
  Action(kCmdFileNew)->setIcon(style()->standardIcon(QStyle::SP_FileIcon));
  Action(kCmdFileOpen)->setIcon(style()->standardIcon(QStyle::SP_DialogOpenButton));
  Action(kCmdFileSave)->setIcon(style()->standardIcon(QStyle::SP_DialogSaveButton));
  Action(kCmdAppAbout)->setIcon(style()->standardIcon(QStyle::SP_MessageBoxInformation));
  Action(kCmdContextHelp)->setIcon(style()->standardIcon(QStyle::SP_TitleBarContextHelpButton));
  bar->addAction(Action(kCmdFileNew));
  bar->addAction(Action(kCmdFileOpen));
  bar->addAction(Action(kCmdFileSave));
  bar->addSeparator();
  bar->addAction(Action(kCmdAppAbout));
  bar->addAction(Action(kCmdContextHelp));
  connect(Action(kCmdViewToolbar), &QAction::toggled, bar, &QToolBar::setVisible);
  // Together with the connection above, this keeps the check mark and the bar in step whichever of
  // them changes. The two do not chase each other, because setChecked with the state already set
  // emits no toggled signal.
  connect(bar, &QToolBar::visibilityChanged, Action(kCmdViewToolbar), &QAction::setChecked);
}

void CMainFrame::CreateStatusBar() {
  QStatusBar* bar = statusBar();
  bar->setObjectName(QStringLiteral("statusBar"));
  auto* ready = new QLabel(tr("Ready"), bar);
  ready->setObjectName(QStringLiteral("readyPane"));
  bar->addWidget(ready, 1);
  // Where the last build wrote the gallery, and a way there.
  m_pOpenFolder = new QToolButton(bar);
  m_pOpenFolder->setObjectName(QStringLiteral("openGalleryFolder"));
  m_pOpenFolder->setText(tr("Open Folder"));
  m_pOpenFolder->setAutoRaise(true);
  m_pOpenFolder->setIcon(style()->standardIcon(QStyle::SP_DirOpenIcon));
  m_pOpenFolder->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  m_pOpenFolder->hide();
  bar->addWidget(m_pOpenFolder);
  connect(m_pOpenFolder, &QToolButton::clicked, this, [this] {
    if (!m_strWrittenFolder.isEmpty()) m_pView->OpenPage(m_strWrittenFolder);
  });
  connect(
      m_pView, &CFolioweaveView::GalleryWritten, this,
      [this, ready](const QString& folder, const QString& page) {
        m_strWrittenFolder = folder;
        m_strWrittenProject = m_app.PathName();
        ready->setText(tr("Gallery written to %1").arg(QDir::toNativeSeparators(folder)));
        ready->setToolTip(tr("The first page: %1").arg(QDir::toNativeSeparators(page)));
        m_pOpenFolder->setToolTip(tr("Open %1 in the file manager").arg(QDir::toNativeSeparators(folder)));
        m_pOpenFolder->show();
      });
  // Another gallery opened: the message was about the one before.
  connect(m_pView, &CFolioweaveView::DocumentChanged, this, [this, ready] {
    if (m_strWrittenFolder.isEmpty() || m_app.PathName() == m_strWrittenProject) return;
    m_strWrittenFolder.clear();
    ready->setText(tr("Ready"));
    ready->setToolTip(QString());
    m_pOpenFolder->hide();
  });
  for (const QString& text : {tr("CAP"), tr("NUM"), tr("SCRL")}) {
    // The lock keys' state is not something Qt reports; the panes keep their place and stay empty.
    auto* pane = new QLabel(bar);
    pane->setObjectName(QStringLiteral("pane") + text);
    pane->setMinimumWidth(pane->fontMetrics().horizontalAdvance(text) + 8);
    pane->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    bar->addPermanentWidget(pane);
  }
  connect(Action(kCmdViewStatusBar), &QAction::toggled, bar, &QStatusBar::setVisible);
}

void CMainFrame::UpdateRecentFileMenu(const QStringList& files) {
  for (int i = 0; i < static_cast<int>(m_recentActions.size()); ++i) {
    QAction* action = m_recentActions[i];
    if (i < files.size()) {
      // A "&" of the path is shown, not taken for a mnemonic.
      QString shown = QDir::toNativeSeparators(files[i]).replace(QLatin1Char('&'), QStringLiteral("&&"));
      // The second file "/p/R&D" is shown as "&2 /p/R&&D", where 2 is the mnemonic. The path is
      // filled in last, so that a "%1" inside it is not taken for a placeholder.
      action->setText(QStringLiteral("&%1 %2").arg(i + 1).arg(shown));
      // The data holds the path as it came, without native separators or doubled "&", for
      // OpenRecentFile.
      action->setData(files[i]);
      action->setVisible(true);
    } else {
      action->setVisible(false);
    }
  }
  m_pRecentSeparator->setVisible(!files.isEmpty());
}

// A build counts as running when either the view or the document reports one; closing, dropping
// and UpdateActions all go by this test.
bool CMainFrame::BuildRunning() const {
  return m_pView->IsBuildInProgress() || m_app.Document().IsBuildRunning();
}

void CMainFrame::UpdateActions() {
  const bool bIdle = !BuildRunning();
  for (CommandName command : {kCmdNewGallery, kCmdFileNew, kCmdFileOpen, kCmdFileSave, kCmdFileSaveAs})
    Action(command)->setEnabled(bIdle);
  for (QAction* recent : m_recentActions) recent->setEnabled(bIdle);
  Action(kCmdAcquire)->setEnabled(bIdle && m_app.Twain().IsSourceAvailable());
}

void CMainFrame::SayBuildRunning() {
  ShowMessage(this, QMessageBox::Information, QStringLiteral("Folioweave"),
              tr("The gallery is being built. Wait until the build has finished, or press Cancel in its "
                 "progress window."));
}

void CMainFrame::RestoreWindowGeometry() {
  // The view fits the window to the sheet only when nothing here chose a size.
  m_pView->KeepWindowSize();
  // The divider between the list and the caption area comes back with the window.
  m_pView->ThumbPage()->RestoreSplitterState(
      QSettings().value(QStringLiteral("MainWindow/ThumbnailSplitter")).toByteArray());
  if (restoreGeometry(QSettings().value(QStringLiteral("MainWindow/Geometry")).toByteArray())) return;
  const QScreen* screen = this->screen();
  const QRect available = screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
  // Room for many rows of photos, with a margin of the screen left around the window.
  QSize size = (available.size() * 4 / 5).expandedTo(sizeHint()).boundedTo(available.size());
  resize(size);
  move(available.center() - QPoint(size.width() / 2, size.height() / 2));
}

void CMainFrame::closeEvent(QCloseEvent* event) {
  if (BuildRunning()) {
    event->ignore();
    SayBuildRunning();
    return;
  }
  if (m_app.CanCloseFrame()) {
    QSettings settings;
    settings.setValue(QStringLiteral("MainWindow/Geometry"), saveGeometry());
    settings.setValue(QStringLiteral("MainWindow/ThumbnailSplitter"), m_pView->ThumbPage()->SplitterState());
    event->accept();
  } else {
    event->ignore();
  }
}

void CMainFrame::dragEnterEvent(QDragEnterEvent* event) {
  // Any drag with URLs is let in; telling photos, folders and project files apart is left to
  // dropEvent.
  if (event->mimeData()->hasUrls()) event->acceptProposedAction();
}

void CMainFrame::dropEvent(QDropEvent* event) {
  // Photos and folders are added to the list, at its end; a project file opens as before.
  const std::vector<std::string> paths = CThumbPage::DroppedPaths(event->mimeData());
  if (!paths.empty() && !CThumbPage::IsProjectDrop(paths)) {
    event->acceptProposedAction();
    if (BuildRunning()) {
      SayBuildRunning();
      return;
    }
    m_pView->Sheet()->setCurrentWidget(m_pView->ThumbPage());
    m_pView->ThumbPage()->EnsureInitialized();
    m_pView->ThumbPage()->DropFiles(paths, -1);
    return;
  }
  for (const QUrl& url : event->mimeData()->urls()) {
    if (url.isLocalFile()) {
      event->acceptProposedAction();
      activateWindow();
      if (BuildRunning()) {
        SayBuildRunning();
        return;
      }
      // One gallery at a time: the first dropped file is opened.
      m_app.OpenDocumentFile(url.toLocalFile());
      return;
    }
  }
}

void CMainFrame::OnImageAcquired(GlobalHandle dib) {
  std::unique_ptr<RasterImage> image = AcquiredRasterImage(m_dib, dib);
  if (!image) return;
  const std::optional<std::string> name = SaveAcquiredImage(
      *image, m_pView->GetImageDirectory(),
      [this](AcquiredImageForm& form) {
        CAcquiredImageDialog dialog(form, this);
        return dialog.exec() == QDialog::Accepted;
      },
      [this](const std::string& why) {
        ShowMessage(this, QMessageBox::Warning, QStringLiteral("Folioweave"), Q(why));
      });
  if (!name) return;
  m_pView->ThumbPage()->StorePendingCaption();
  AddImage(m_pView->WorkList(), *name, "", m_pView->GetImageDirectory());
  m_pView->RefreshImageList();
  m_pView->MarkModified();
}

}  // namespace fw
