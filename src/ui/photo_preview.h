#pragma once

#include <QDialog>
#include <QLabel>
#include <QString>

class QScrollArea;

namespace fw {

class CThumbnailLoader;

// The larger picture of the selected photo, beside its caption. The picture comes from a loader of its
// own (the freedesktop cache's 256-pixel entries), so choosing a row never waits for a decode; a double
// click asks for the photo big (Activated).
//
// Threads: the UI thread only.
class CPhotoPreview : public QLabel {
  Q_OBJECT

 public:
  static constexpr int kSide = 160;

  explicit CPhotoPreview(QWidget* parent = nullptr);
  // The photo to show: its full path, or empty for none; a missing file is said in words.
  void ShowPhoto(const QString& path, bool bMissing);
  const QString& Photo() const { return m_strPath; }
  CThumbnailLoader* Loader() const { return m_pLoader; }

 signals:
  void Activated();

 protected:
  void mouseDoubleClickEvent(QMouseEvent* event) override;

 private:
  void Refresh();

  CThumbnailLoader* m_pLoader;
  QString m_strPath;
  bool m_bMissing = false;
};

// A simple window showing one photo big, fitted to the screen: decoded on a thread of its own, "Loading"
// until then, and a plain message when the file cannot be read.
class CPhotoViewer : public QDialog {
  Q_OBJECT

 public:
  explicit CPhotoViewer(const QString& path, QWidget* parent = nullptr);
  QLabel* Picture() const { return m_pPicture; }
  CThumbnailLoader* Loader() const { return m_pLoader; }

 private:
  QString m_strPath;
  QLabel* m_pPicture;
  CThumbnailLoader* m_pLoader;
};

}  // namespace fw
