#include "app/folioweave_app.h"

#include <QAction>
#include <QApplication>
#include <QCommandLineParser>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QSettings>
#include <QTimer>

#include "app/gallery_properties_dialog.h"
#include "app/gui_load_questions.h"
#include "app/main_frame.h"
#include "base/file_system.h"
#include "base/paths.h"
#include "ui/about_dialog.h"
#include "ui/folioweave_view.h"
#include "ui/message_box.h"
#include "ui/splash_window.h"
#include "ui/string_conversion.h"

namespace fw {

namespace {

const char kFileFilter[] = QT_TRANSLATE_NOOP("CFolioweaveApp", "Folioweave Files (*.fwd)");

}  // namespace

CFolioweaveApp::CFolioweaveApp() {
  m_newChoice.m_strChosenDir = HomeDirectory();
  // Saving replaces the file, which ends its watch; the watch is set again on every notice.
  connect(&m_watcher, &QFileSystemWatcher::fileChanged, this, [this] {
    if (!m_strPathName.isEmpty()) WatchFile(m_strPathName);
    CheckOutsideChange();
  });
  connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
    if (state == Qt::ApplicationActive) CheckOutsideChange();
  });
}

CFolioweaveApp::~CFolioweaveApp() {
  // While the question is up the source still sees its events, so the filter stays until after it.
  m_twain.ConfirmClose();
  if (qApp) qApp->removeEventFilter(this);
}

CFolioweaveView* CFolioweaveApp::View() const { return m_pMainFrame ? m_pMainFrame->View() : nullptr; }

bool CFolioweaveApp::InitInstance(const QStringList& arguments) {
  QCommandLineParser parser;
  parser.setApplicationDescription(tr("Makes web galleries of photographs."));
  parser.addHelpOption();
  parser.addPositionalArgument(tr("project"), tr("A Folioweave project file (.fwd) to open."));
  parser.process(arguments);
  const QStringList files = parser.positionalArguments();
  EnableSplash(files.isEmpty());

  QCoreApplication::setOrganizationName(QStringLiteral("QuillmoorLabs"));
  QCoreApplication::setApplicationName(QStringLiteral("Folioweave"));
  LoadRecentFileList();

  m_pMainFrame = std::make_unique<CMainFrame>(*this);
  qApp->installEventFilter(this);
  m_pMainFrame->UpdateRecentFileMenu(m_recentFiles);

  if (files.isEmpty()) {
    if (!OnFileNew()) return false;
  } else if (!OpenDocumentFile(files.first())) {
    return false;
  }
  m_pMainFrame->RestoreWindowGeometry();
  m_pMainFrame->show();
  // Listing SANE's devices takes seconds (every configured backend is asked), so the scanner probe runs
  // in the background once the window is up, and Acquire is enabled when it finds a source.
  InitTwain();
  return true;
}

void CFolioweaveApp::InitTwain() {
  // Where the scanner manager is, when not beside the program; $FOLIOWEAVE_TWAIN_DSM overrides both.
  m_twain.SetManagerPath(S(QSettings().value(QStringLiteral("TWAIN/ManagerPath")).toString()));
  m_twain.Initialize(TwainSession::ApplicationIdentity(), m_pMainFrame.get(), &m_twainHost);
  if (!m_twain.ProbePending()) return;
  // Each step returns at once; the manager answers "still listing" until its list is ready.
  auto* probe = new QTimer(this);
  connect(probe, &QTimer::timeout, this, [this, probe] {
    if (!m_twain.ContinueProbe()) probe->deleteLater();
  });
  probe->start(50);
}

bool CFolioweaveApp::eventFilter(QObject* watched, QEvent* event) {
  // The splash screen sees every event first, then the TWAIN source; an event either consumed goes no
  // further.
  if (SplashFilterMessage(watched, event)) return true;
  if (m_twain.ProcessEvent(event)) return true;
  return QObject::eventFilter(watched, event);
}

bool CFolioweaveApp::BuildRunning() const { return m_doc.IsBuildRunning() || (View() && View()->Progress()); }

QString CFolioweaveApp::DocumentTitle() const {
  return m_strPathName.isEmpty() ? tr("Untitled") : QFileInfo(m_strPathName).fileName();
}

void CFolioweaveApp::UpdateCaption() {
  if (!m_pMainFrame) return;
  m_pMainFrame->setWindowTitle(DocumentTitle() + QStringLiteral("[*] - ") + WindowTitle());
  m_pMainFrame->setWindowModified(m_doc.IsModified());
}

bool CFolioweaveApp::SaveModified() {
  CFolioweaveView* view = View();
  // Edits not yet applied count as changes too: leaving without a word would lose them.
  bool bPending = view && view->IsSheetModified();
  if (!m_doc.IsModified() && !bPending) return true;
  QMessageBox::StandardButton answer = QMessageBox::question(
      m_pMainFrame.get(), QStringLiteral("Folioweave"), tr("Save changes to %1?").arg(DocumentTitle()),
      QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, QMessageBox::Yes);
  if (answer == QMessageBox::Cancel) return false;
  if (answer == QMessageBox::No) return true;
  return OnFileSave();
}

bool CFolioweaveApp::CanCloseFrame() {
  if (!m_doc.CanCloseFrame() || BuildRunning()) return false;
  return SaveModified();
}

bool CFolioweaveApp::OnFileNew() {
  if (BuildRunning()) return false;
  if (!SaveModified()) return false;
  if (!m_doc.OnNewDocument(m_newChoice)) return false;
  m_strPathName.clear();
  m_fileGuard.Forget();
  WatchFile(QString());
  if (View()) View()->OnInitialUpdate();
  UpdateCaption();
  return true;
}

void CFolioweaveApp::OnNewGallery() {
  if (BuildRunning()) return;
  CGalleryPropertiesDialog dialog(m_pMainFrame.get());
  if (dialog.exec() == QDialog::Accepted) {
    m_newChoice.m_bChosenDir = true;
    m_newChoice.m_bAutoLoadImages = dialog.m_bAutoLoad;
    m_newChoice.m_strChosenDir = S(dialog.m_strDirectory);
  } else {
    // The other two keep their values.
    m_newChoice.m_bChosenDir = false;
  }
  OnFileNew();
}

void CFolioweaveApp::OnNewDefaultGallery() {
  if (BuildRunning()) return;
  m_newChoice.m_bChosenDir = false;
  OnFileNew();
}

void CFolioweaveApp::OnAppAbout() { ShowAboutBox(m_pMainFrame.get()); }

void CFolioweaveApp::OnFileOpen() {
  if (BuildRunning()) return;
  QString dir = m_strPathName.isEmpty() ? QString() : QFileInfo(m_strPathName).absolutePath();
  QString path = QFileDialog::getOpenFileName(m_pMainFrame.get(), tr("Open"), dir, tr(kFileFilter));
  if (!path.isEmpty()) OpenDocumentFile(path);
}

bool CFolioweaveApp::OpenDocumentFile(const QString& path) {
  if (BuildRunning()) return false;
  if (!SaveModified()) return false;
  return LoadDocumentFile(QFileInfo(path).absoluteFilePath());
}

bool CFolioweaveApp::LoadDocumentFile(const QString& full) {
  // The command line's lock, so that a command saving the file meanwhile is not read half-way.
  if (!m_fileGuard.LockForChange(full, m_pMainFrame.get())) return false;
  GuiLoadQuestions questions(m_pMainFrame.get());
  std::string err;
  if (!m_doc.OnOpenDocument(S(full), questions, &err)) {
    m_fileGuard.Unlock();
    ShowMessage(m_pMainFrame.get(), QMessageBox::Warning, QStringLiteral("Folioweave"), Q(err));
    return false;
  }
  m_fileGuard.Remember(full);
  m_fileGuard.Unlock();
  m_strPathName = full;
  WatchFile(full);
  AddToRecentFileList(full);
  if (View()) View()->OnInitialUpdate();
  UpdateCaption();
  return true;
}

void CFolioweaveApp::WatchFile(const QString& full) {
  if (!m_watcher.files().isEmpty()) m_watcher.removePaths(m_watcher.files());
  if (!full.isEmpty()) m_watcher.addPath(full);
}

void CFolioweaveApp::CheckOutsideChange() {
  if (m_bAskingReload || BuildRunning() || QApplication::activeModalWidget()) return;
  if (!m_fileGuard.TakeUntoldChange()) return;
  m_bAskingReload = true;
  const bool bReload = m_fileGuard.AskReload(m_pMainFrame.get());
  m_bAskingReload = false;
  if (bReload) LoadDocumentFile(m_fileGuard.Path());
}

bool CFolioweaveApp::OpenRecentFile(const QString& path) {
  if (OpenDocumentFile(path)) return true;
  if (!QFileInfo::exists(path)) {
    m_recentFiles.removeAll(path);
    SaveRecentFileList();
    if (m_pMainFrame) m_pMainFrame->UpdateRecentFileMenu(m_recentFiles);
  }
  return false;
}

bool CFolioweaveApp::OnFileSave() {
  if (BuildRunning()) return false;
  if (m_strPathName.isEmpty()) return OnFileSaveAs();
  return DoSave(m_strPathName);
}

bool CFolioweaveApp::OnFileSaveAs() {
  if (BuildRunning()) return false;
  QString start =
      m_strPathName.isEmpty() ? Q(m_doc.m_strImageDir) + QStringLiteral("gallery.fwd") : m_strPathName;
  QFileDialog dialog(m_pMainFrame.get(), tr("Save As"), start, tr(kFileFilter));
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setDefaultSuffix(QStringLiteral("fwd"));
  dialog.selectFile(start);
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return false;
  return DoSave(dialog.selectedFiles().first());
}

bool CFolioweaveApp::DoSave(const QString& path) {
  // A field that is not right yet stops the save, rather than saving without what was typed.
  if (View() && View()->IsSheetModified() && !View()->ApplyChanges()) return false;
  QString full = QFileInfo(path).absoluteFilePath();
  if (!m_fileGuard.LockForChange(full, m_pMainFrame.get())) return false;
  // Never overwrite silently what another program saved since this window read or saved the file.
  if (full == m_fileGuard.Path() && m_fileGuard.ChangedOnDisk()) {
    // Asked now, so not asked again when the window is next activated.
    m_fileGuard.TakeUntoldChange();
    switch (m_fileGuard.AskBeforeOverwrite(m_pMainFrame.get())) {
      case ProjectFileGuard::Choice::kOverwrite:
        break;
      case ProjectFileGuard::Choice::kReload:
        m_fileGuard.Unlock();
        LoadDocumentFile(full);
        return false;
      case ProjectFileGuard::Choice::kCancel:
        m_fileGuard.Unlock();
        return false;
    }
  }
  std::string err;
  if (!m_doc.OnSaveDocument(S(full), &err)) {
    m_fileGuard.Unlock();
    ShowMessage(m_pMainFrame.get(), QMessageBox::Warning, QStringLiteral("Folioweave"), Q(err));
    UpdateCaption();
    return false;
  }
  m_fileGuard.Remember(full);
  m_fileGuard.Unlock();
  m_strPathName = full;
  WatchFile(full);
  AddToRecentFileList(full);
  UpdateCaption();
  return true;
}

void CFolioweaveApp::OnAppExit() {
  if (m_pMainFrame) m_pMainFrame->close();
}

void CFolioweaveApp::LoadRecentFileList() {
  QSettings settings;
  m_recentFiles.clear();
  for (int i = 1; i <= kRecentFileCount; ++i) {
    QString file = settings.value(QStringLiteral("Recent File List/File%1").arg(i)).toString();
    if (!file.isEmpty()) m_recentFiles << file;
  }
}

void CFolioweaveApp::SaveRecentFileList() {
  QSettings settings;
  settings.beginGroup(QStringLiteral("Recent File List"));
  settings.remove(QString());
  for (int i = 0; i < m_recentFiles.size(); ++i) {
    settings.setValue(QStringLiteral("File%1").arg(i + 1), m_recentFiles[i]);
  }
  settings.endGroup();
}

void CFolioweaveApp::AddToRecentFileList(const QString& path) {
  m_recentFiles.removeAll(path);
  m_recentFiles.prepend(path);
  while (m_recentFiles.size() > kRecentFileCount) m_recentFiles.removeLast();
  SaveRecentFileList();
  if (m_pMainFrame) m_pMainFrame->UpdateRecentFileMenu(m_recentFiles);
}

}  // namespace fw
