#pragma once

#include <QByteArray>
#include <QString>

#include "base/file_lock.h"

class QWidget;

namespace fw {

// What the desktop program knows of its project file on disk. It takes the lock the command line
// takes (FileLock) while it reads or saves the file, so the two take turns, and it keeps a digest of
// what it last read or wrote, so that a change another program made meanwhile is noticed before a
// save would overwrite it (as editors do). The questions are asked here, in the window's words.
//
// Threads: the UI thread only. Nothing here waits for another program: a lock held elsewhere is
// reported, and the person chooses to try again.
class ProjectFileGuard {
 public:
  // Takes the file's lock, asking "Try Again" or "Cancel" while another program holds it. False when
  // the person cancelled. A file that cannot be locked (not there yet, or a file system without
  // locks) is left for the read or save to judge.
  bool LockForChange(const QString& path, QWidget* parent);
  void Unlock() { m_lock.Unlock(); }

  // The file as it is now is the gallery's (just read or saved, under the lock).
  void Remember(const QString& path);
  void Forget();
  const QString& Path() const { return m_strPath; }

  // The remembered file now holds something else (or is gone) on disk.
  bool ChangedOnDisk() const;
  // A change on disk that the person has not yet been told of; telling marks it told.
  bool TakeUntoldChange();

  enum class Choice { kReload, kOverwrite, kCancel };
  // Before a save over a file changed on disk: reload it, overwrite it, or neither.
  Choice AskBeforeOverwrite(QWidget* parent) const;
  // Noticed while the window was in use: reload it, or keep the gallery as it is here.
  bool AskReload(QWidget* parent) const;

 private:
  // The digest of the file's bytes, or empty when it cannot be read.
  static QByteArray Digest(const QString& path);

  FileLock m_lock;
  QString m_strPath;
  QByteArray m_digest;       // of the bytes last read or written
  QByteArray m_toldDigest;   // of the bytes on disk the person was last told about
};

}  // namespace fw
