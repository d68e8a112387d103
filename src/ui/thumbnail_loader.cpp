#include "ui/thumbnail_loader.h"

#include <QFileInfo>
#include <QMetaObject>
#include <QPointer>
#include <algorithm>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

#include "image/image_format.h"
#include "image/thumbnail_reader.h"
#include "ui/thumbnail_cache.h"

namespace fw {

struct CThumbnailLoader::State {
  struct Job {
    QString m_strPath;
    quint64 m_nStamp = 0;  // larger: asked later
    qint64 m_nCost = 0;
  };

  std::mutex m_mutex;
  std::condition_variable m_wake;
  std::deque<Job> m_probes;  // newest at the back
  std::vector<Job> m_makes;  // probed, not cached
  quint64 m_nStamp = 0;
  bool m_bStop = false;
  QPointer<CThumbnailLoader> m_pOwner;  // read and cleared under m_mutex
  ProbeFn m_probe;
  MakeFn m_make;

  // Takes the next job: the latest probe, else the cheapest make. False once stopped.
  bool Next(Job* job, bool* pProbe) {
    std::unique_lock lock(m_mutex);
    m_wake.wait(lock, [&] { return m_bStop || !m_probes.empty() || !m_makes.empty(); });
    if (m_bStop) return false;
    if (!m_probes.empty()) {
      *job = std::move(m_probes.back());
      m_probes.pop_back();
      *pProbe = true;
      return true;
    }
    // Equal costs go to the later request: of (cost 5, stamp 1), (cost 3, stamp 2) and (cost 3,
    // stamp 3) the last is taken.
    auto cheapest = std::min_element(m_makes.begin(), m_makes.end(), [](const Job& a, const Job& b) {
      return a.m_nCost != b.m_nCost ? a.m_nCost < b.m_nCost : a.m_nStamp > b.m_nStamp;
    });
    *job = std::move(*cheapest);
    m_makes.erase(cheapest);
    *pProbe = false;
    return true;
  }

  void Post(const QString& path, const QImage& image) {
    std::lock_guard lock(m_mutex);
    if (CThumbnailLoader* owner = m_pOwner.data()) {
      QMetaObject::invokeMethod(
          owner, [owner, path, image] { owner->Deliver(path, image); }, Qt::QueuedConnection);
    }
  }

  static void Run(const std::shared_ptr<State>& state) {
    Job job;
    bool bProbe = false;
    while (state->Next(&job, &bProbe)) {
      if (bProbe) {
        qint64 cost = 0;
        QImage image = state->m_probe(job.m_strPath, &cost);
        // A picture or a negative cost ends the job, and Deliver() records a null image as a
        // failure. An empty file has cost 0 and still goes on to a make.
        if (!image.isNull() || cost < 0) {
          state->Post(job.m_strPath, image);
        } else {
          std::lock_guard lock(state->m_mutex);
          job.m_nCost = cost;
          state->m_makes.push_back(std::move(job));
          state->m_wake.notify_one();
        }
      } else {
        state->Post(job.m_strPath, state->m_make(job.m_strPath));
      }
    }
  }
};

CThumbnailLoader::CThumbnailLoader(int side, ProbeFn probe, MakeFn make, int nThreads, QObject* parent)
    : QObject(parent), m_nSide(side), m_pState(std::make_shared<State>()), m_pictures(4000) {
  m_pState->m_pOwner = this;
  m_pState->m_probe = probe ? std::move(probe) : ProbeFn([side](const QString& path, qint64* pCost) {
    return StandardProbe(path, side, pCost);
  });
  m_pState->m_make =
      make ? std::move(make) : MakeFn([side](const QString& path) { return StandardMake(path, side); });
  for (int i = 0; i < std::max(1, nThreads); ++i) std::thread(&State::Run, m_pState).detach();
}

CThumbnailLoader::~CThumbnailLoader() {
  std::lock_guard lock(m_pState->m_mutex);
  m_pState->m_bStop = true;
  m_pState->m_pOwner = nullptr;
  m_pState->m_probes.clear();
  m_pState->m_makes.clear();
  m_pState->m_wake.notify_all();
}

QPixmap CThumbnailLoader::Picture(const QString& path) {
  const bool bStale = m_stale.remove(path);
  const QPixmap* picture = m_pictures.object(path);
  const QPixmap shown = picture ? *picture : QPixmap();
  if ((picture || m_failed.contains(path)) && !bStale) return shown;
  if (m_asked.contains(path)) return shown;
  m_asked.insert(path);
  std::lock_guard lock(m_pState->m_mutex);
  m_pState->m_probes.push_back({path, ++m_pState->m_nStamp, 0});
  // The oldest requests are rows long scrolled past.
  while (m_pState->m_probes.size() > static_cast<size_t>(kMaxPending)) {
    m_asked.remove(m_pState->m_probes.front().m_strPath);
    m_pState->m_probes.pop_front();
  }
  m_pState->m_wake.notify_one();
  return shown;
}

void CThumbnailLoader::Refresh() {
  const QList<QString> made = m_pictures.keys();
  m_stale = QSet<QString>(made.begin(), made.end()) + m_failed;
}

void CThumbnailLoader::ClearPending() {
  std::lock_guard lock(m_pState->m_mutex);
  for (const State::Job& job : m_pState->m_probes) m_asked.remove(job.m_strPath);
  for (const State::Job& job : m_pState->m_makes) m_asked.remove(job.m_strPath);
  m_pState->m_probes.clear();
  m_pState->m_makes.clear();
}

int CThumbnailLoader::PendingCount() const {
  std::lock_guard lock(m_pState->m_mutex);
  return static_cast<int>(m_pState->m_probes.size() + m_pState->m_makes.size());
}

void CThumbnailLoader::Deliver(const QString& path, const QImage& image) {
  m_asked.remove(path);
  if (image.isNull()) {
    m_failed.insert(path);
    m_pictures.remove(path);
  } else {
    m_failed.remove(path);
    QImage fitted = image.width() > m_nSide || image.height() > m_nSide
                        ? image.scaled(m_nSide, m_nSide, Qt::KeepAspectRatio, Qt::SmoothTransformation)
                        : image;
    m_pictures.insert(path, new QPixmap(QPixmap::fromImage(fitted)));
  }
  emit Ready(path);
}

namespace {

ThumbnailCacheSize CacheSizeFor(int side) {
  return side <= 128 ? ThumbnailCacheSize::kNormal : ThumbnailCacheSize::kLarge;
}

}  // namespace

QImage CThumbnailLoader::StandardProbe(const QString& path, int side, qint64* pCost) {
  QFileInfo info(path);
  if (!info.isFile()) {
    *pCost = -1;
    return {};
  }
  *pCost = info.size();
  const qint64 mtime = info.lastModified().toSecsSinceEpoch();
  return ReadCachedThumbnail(QFile::encodeName(info.absoluteFilePath()), mtime, CacheSizeFor(side));
}

QImage CThumbnailLoader::DecodeFitted(const QString& path, int box) {
  const std::string file = QFile::encodeName(path).toStdString();
  ThumbnailReader reader;
  ThumbnailReader::Result result = reader.Read(
      file, ImageFormatOf(file),
      [box](ImageSize picture) {
        if (picture.m_nWidth <= 0 || picture.m_nHeight <= 0) return ImageSize{};
        if (picture.m_nWidth <= box && picture.m_nHeight <= box) return picture;
        double scale = std::min(static_cast<double>(box) / picture.m_nWidth,
                                static_cast<double>(box) / picture.m_nHeight);
        return ImageSize{std::max(1, static_cast<int>(picture.m_nWidth * scale + 0.5)),
                         std::max(1, static_cast<int>(picture.m_nHeight * scale + 0.5))};
      },
      true);
  const RasterImage* thumb = result.m_pThumbnail.get();
  if (!result.m_error.IsOk() || !thumb || thumb->m_nChannels != 3 || !thumb->m_pBits) return {};
  QImage image(thumb->m_nWidth, thumb->m_nHeight, QImage::Format_RGB888);
  for (int y = 0; y < thumb->m_nHeight; ++y)
    std::copy_n(thumb->Row(y), thumb->m_nWidth * 3, image.scanLine(y));
  return image;
}

QImage CThumbnailLoader::StandardMake(const QString& path, int side) {
  QFileInfo info(path);
  const qint64 mtime = info.lastModified().toSecsSinceEpoch();
  QImage image = DecodeFitted(path, static_cast<int>(CacheSizeFor(side)));
  if (image.isNull()) return {};
  // A file changed meanwhile gets an entry only with the time it has now.
  if (QFileInfo(path).lastModified().toSecsSinceEpoch() == mtime)
    WriteCachedThumbnail(QFile::encodeName(info.absoluteFilePath()), mtime, image, CacheSizeFor(side));
  return image;
}

}  // namespace fw
