#include "app/project_file_guard.h"

#include <QCryptographicHash>
#include <QFileInfo>
#include <QMessageBox>
#include <QPushButton>
#include <cstdio>
#include <memory>

#include "base/file_system.h"
#include "ui/string_conversion.h"

namespace fw {

namespace {

QString Name(const QString& path) { return QFileInfo(path).fileName(); }

// The guard's boxes: the program's caption, and the text shown as it is, since a file name is no markup.
std::unique_ptr<QMessageBox> Box(QMessageBox::Icon icon, const QString& text, const QString& informative,
                                 QMessageBox::StandardButtons buttons, QWidget* parent) {
  auto box = std::make_unique<QMessageBox>(icon, QStringLiteral("Folioweave"), text, buttons, parent);
  box->setTextFormat(Qt::PlainText);
  if (!informative.isEmpty()) box->setInformativeText(informative);
  return box;
}

QPushButton* AddReloadButton(QMessageBox& box) {
  QPushButton* reload = box.addButton(QObject::tr("&Reload"), QMessageBox::AcceptRole);
  reload->setObjectName(QStringLiteral("reload"));
  return reload;
}

}  // namespace

bool ProjectFileGuard::LockForChange(const QString& path, QWidget* parent) {
  for (;;) {
    std::string why;
    if (m_lock.Lock(S(path), false, &why) != FileLock::Result::kBusy) return true;
    auto box = Box(QMessageBox::Warning,
                   QObject::tr("%1 is being changed by another program, for example a folioweave-cli "
                               "command. Try again when it has finished.")
                       .arg(Name(path)),
                   QString(), QMessageBox::Retry | QMessageBox::Cancel, parent);
    box->button(QMessageBox::Retry)->setText(QObject::tr("&Try Again"));
    box->setDefaultButton(QMessageBox::Retry);
    if (box->exec() != QMessageBox::Retry) return false;
  }
}

QByteArray ProjectFileGuard::Digest(const QString& path) {
  // Never blocks on a FIFO put in the file's place; read in pieces, so any size takes little memory.
  std::FILE* file = OpenFileForReading(S(path));
  if (!file) return {};
  QCryptographicHash hash(QCryptographicHash::Sha256);
  char buffer[65536];
  std::size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0) hash.addData(QByteArrayView(buffer, n));
  const bool bOk = !std::ferror(file);
  std::fclose(file);
  return bOk ? hash.result() : QByteArray();
}

void ProjectFileGuard::Remember(const QString& path) {
  m_strPath = path;
  m_digest = Digest(path);
  m_toldDigest = m_digest;
}

void ProjectFileGuard::Forget() {
  m_strPath.clear();
  m_digest.clear();
  m_toldDigest.clear();
}

bool ProjectFileGuard::ChangedOnDisk() const {
  if (m_strPath.isEmpty()) return false;
  // A file deleted since Remember gives an empty digest, which differs from the remembered one and
  // so counts as changed.
  return Digest(m_strPath) != m_digest;
}

bool ProjectFileGuard::TakeUntoldChange() {
  if (m_strPath.isEmpty()) return false;
  QByteArray now = Digest(m_strPath);
  // With A remembered, a change to B is reported once and then matches m_toldDigest; a further
  // change to C is reported again, while a return to A is not.
  if (now == m_digest || now == m_toldDigest) return false;
  m_toldDigest = now;
  return true;
}

ProjectFileGuard::Choice ProjectFileGuard::AskBeforeOverwrite(QWidget* parent) const {
  auto box =
      Box(QMessageBox::Warning,
          QObject::tr("%1 has been changed by another program since it was opened or saved here.")
              .arg(Name(m_strPath)),
          QObject::tr("Reload it to see those changes (the changes made here are lost), or overwrite it with "
                      "the gallery as it is here (the other changes are lost)."),
          QMessageBox::Cancel, parent);
  QPushButton* reload = AddReloadButton(*box);
  QPushButton* overwrite = box->addButton(QObject::tr("&Overwrite"), QMessageBox::DestructiveRole);
  overwrite->setObjectName(QStringLiteral("overwrite"));
  // Enter loses nothing.
  box->setDefaultButton(QMessageBox::Cancel);
  box->exec();
  if (box->clickedButton() == reload) return Choice::kReload;
  if (box->clickedButton() == overwrite) return Choice::kOverwrite;
  return Choice::kCancel;
}

bool ProjectFileGuard::AskReload(QWidget* parent) const {
  auto box =
      Box(QMessageBox::Question, QObject::tr("%1 has been changed by another program.").arg(Name(m_strPath)),
          QObject::tr("Reload it to see those changes? Keeping the gallery as it is here changes nothing "
                      "on disk; saving it later asks before it overwrites the other changes."),
          QMessageBox::NoButton, parent);
  QPushButton* reload = AddReloadButton(*box);
  QPushButton* keep = box->addButton(QObject::tr("&Keep This Version"), QMessageBox::RejectRole);
  keep->setObjectName(QStringLiteral("keep"));
  box->setDefaultButton(keep);
  box->exec();
  return box->clickedButton() == reload;
}

}  // namespace fw
