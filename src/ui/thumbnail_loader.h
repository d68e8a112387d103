#pragma once

#include <QCache>
#include <QImage>
#include <QObject>
#include <QPixmap>
#include <QSet>
#include <QString>
#include <functional>
#include <memory>

namespace fw {

// Makes the small pictures of the image list off the UI thread and keeps the latest of them.
//
// A picture is asked for by the full path of its photo (Picture); until it is ready the caller
// draws without it and Ready(path) follows once it is. Each job has two steps, both on the loader's
// own threads: Probe, cheap (the freedesktop cache: a stat and a small PNG), which also says what
// making the picture would cost (the file's size); and Make, which decodes the photo. Probes run
// first, the latest asked first, since those are the rows on screen now; then the Makes that are
// left, the smallest first. Only the latest kMaxPending requests are kept: rows scrolled past are
// asked for again when they are painted again.
//
// Threads: every member is called on the UI thread, which never waits for a worker: it takes the
// queue's lock only to add or clear requests, and a worker holds it only to pick a job, never while
// it reads a file. Ready is emitted on the UI thread. The destructor asks the workers to stop and
// does not wait for one that is still decoding; it ends on its own and touches nothing of the loader.
class CThumbnailLoader : public QObject {
  Q_OBJECT

 public:
  static constexpr int kMaxPending = 512;

  // Probe: the picture from a cache, or a null image with *pCost set to what Make would take (a
  // negative cost: nothing can be made, e.g. the file is gone). Make: the picture, null when the photo
  // cannot be read. Both run on worker threads, each call on its own.
  using ProbeFn = std::function<QImage(const QString& path, qint64* pCost)>;
  using MakeFn = std::function<QImage(const QString& path)>;

  // The pictures are fitted within side x side pixels. Without functions the loader uses the
  // freedesktop cache and the library's thumbnail reader (StandardProbe, StandardMake).
  explicit CThumbnailLoader(int side, ProbeFn probe = {}, MakeFn make = {}, int nThreads = 2,
                            QObject* parent = nullptr);
  ~CThumbnailLoader() override;

  int Side() const { return m_nSide; }
  // The picture when it is ready; else a null pixmap, and the path is queued if it is not already.
  // After a Refresh it is the picture made before, while the path is queued to be looked at again.
  QPixmap Picture(const QString& path);
  // Whether the picture of the path was tried and could not be made.
  bool Failed(const QString& path) const { return m_failed.contains(path); }
  // Drops every request still waiting (the rows are rebuilt); pictures made stay.
  void ClearPending();
  // The pictures made so far (and those that failed) are looked at again as each is next asked for,
  // and still shown meanwhile: a photo changed on disk since gets its new picture.
  void Refresh();
  // Requests waiting, for tests.
  int PendingCount() const;

  // The standard steps for pictures of at most side pixels: the freedesktop cache's normal (128) or
  // large (256) entry of the photo, made with ThumbnailReader (EXIF orientation applied) and stored
  // there when missing or stale.
  static QImage StandardProbe(const QString& path, int side, qint64* pCost);
  static QImage StandardMake(const QString& path, int side);
  // The photo decoded and fitted within box x box pixels (EXIF orientation applied), without a cache;
  // null when it cannot be read.
  static QImage DecodeFitted(const QString& path, int box);

 signals:
  void Ready(const QString& path);

 private:
  struct State;
  void Deliver(const QString& path, const QImage& image);

  int m_nSide;
  std::shared_ptr<State> m_pState;
  QCache<QString, QPixmap> m_pictures;
  QSet<QString> m_failed;
  QSet<QString> m_asked;  // queued or being worked on
  QSet<QString> m_stale;  // made or failed before the last Refresh, not asked for since
};

}  // namespace fw
