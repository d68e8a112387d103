#include "ui/photo_preview.h"

#include <QFileInfo>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QScreen>
#include <QScrollArea>
#include <QVBoxLayout>

#include "ui/thumbnail_loader.h"

namespace fw {

CPhotoPreview::CPhotoPreview(QWidget* parent)
    : QLabel(parent), m_pLoader(new CThumbnailLoader(256, {}, {}, 1, this)) {
  setObjectName(QStringLiteral("photoPreview"));
  setFixedSize(kSide, kSide);
  setAlignment(Qt::AlignCenter);
  setFrameShape(QFrame::StyledPanel);
  setWordWrap(true);
  setToolTip(tr("Double-click to see the photo big"));
  connect(m_pLoader, &CThumbnailLoader::Ready, this, [this](const QString& path) {
    if (path == m_strPath) Refresh();
  });
}

void CPhotoPreview::ShowPhoto(const QString& path, bool bMissing) {
  m_strPath = path;
  m_bMissing = bMissing;
  Refresh();
}

void CPhotoPreview::Refresh() {
  clear();
  if (m_strPath.isEmpty()) return;
  if (m_bMissing) {
    setText(tr("The file of this photo is missing."));
    return;
  }
  QPixmap picture = m_pLoader->Picture(m_strPath);
  if (!picture.isNull()) {
    setPixmap(picture.scaled(size() - QSize(4, 4), Qt::KeepAspectRatio, Qt::SmoothTransformation));
  } else if (m_pLoader->Failed(m_strPath)) {
    setText(tr("This file cannot be read as a picture."));
  }
}

void CPhotoPreview::mouseDoubleClickEvent(QMouseEvent* event) {
  if (!m_strPath.isEmpty() && !m_bMissing) emit Activated();
  QLabel::mouseDoubleClickEvent(event);
}

CPhotoViewer::CPhotoViewer(const QString& path, QWidget* parent)
    : QDialog(parent), m_strPath(path), m_pPicture(new QLabel(this)) {
  setObjectName(QStringLiteral("photoViewer"));
  setAttribute(Qt::WA_DeleteOnClose);
  setWindowTitle(QFileInfo(path).fileName());
  const QScreen* screen = parent && parent->screen() ? parent->screen() : QGuiApplication::primaryScreen();
  const QSize room = screen ? screen->availableSize() * 9 / 10 : QSize(1024, 768);
  const int box = std::max(room.width(), room.height());
  m_pLoader = new CThumbnailLoader(
      box,
      [](const QString& file, qint64* pCost) {
        *pCost = QFileInfo(file).size();
        return QImage();
      },
      [box](const QString& file) { return CThumbnailLoader::DecodeFitted(file, box); }, 1, this);
  auto* scroll = new QScrollArea(this);
  scroll->setWidget(m_pPicture);
  scroll->setWidgetResizable(true);
  scroll->setAlignment(Qt::AlignCenter);
  m_pPicture->setAlignment(Qt::AlignCenter);
  m_pPicture->setText(tr("Loading %1 ...").arg(QFileInfo(path).fileName()));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(scroll);
  resize(room.boundedTo(QSize(1024, 768)));
  connect(m_pLoader, &CThumbnailLoader::Ready, this, [this, room](const QString&) {
    QPixmap picture = m_pLoader->Picture(m_strPath);
    if (picture.isNull()) {
      m_pPicture->setText(tr("%1 cannot be read as a picture.").arg(m_strPath));
      return;
    }
    // Fitted within the screen's room; the window takes the photo's shape.
    m_pPicture->setPixmap(picture.size().width() > room.width() || picture.size().height() > room.height()
                              ? picture.scaled(room, Qt::KeepAspectRatio, Qt::SmoothTransformation)
                              : picture);
    resize(m_pPicture->pixmap().size().boundedTo(room) + QSize(4, 4));
  });
  m_pLoader->Picture(m_strPath);
}

}  // namespace fw
