// The list's pictures: the freedesktop cache's names and entries, the loader's order and that the UI
// thread never waits for it, and the Thumbnails page drawing with a slow loader.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>

#include "pipeline_fixtures.h"
#include "ui/drag_list_ctrl.h"
#include "ui/photo_preview.h"
#include "ui/thumb_page.h"
#include "ui/thumbnail_cache.h"
#include "ui/thumbnail_loader.h"
#include "ui_test_support.h"

using namespace fw;
using namespace fw::test;

namespace {

// Holds the fake loader's Make until the test opens it; shared with the workers, which may outlive
// the test's loader.
struct Gate {
  std::mutex m_mutex;
  std::condition_variable m_cv;
  bool m_bOpen = false;
  std::vector<QString> m_made;  // in the order Make was called
  std::atomic<int> m_nWaiting{0};

  void Open() {
    std::lock_guard lock(m_mutex);
    m_bOpen = true;
    m_cv.notify_all();
  }
  QImage Make(const QString& path) {
    std::unique_lock lock(m_mutex);
    m_made.push_back(path);
    ++m_nWaiting;
    m_cv.wait(lock, [&] { return m_bOpen; });
    --m_nWaiting;
    QImage image(8, 6, QImage::Format_RGB888);
    image.fill(Qt::red);
    return image;
  }
};

// The file names are costs: "30.jpg" costs 30.
CThumbnailLoader* SlowLoader(const std::shared_ptr<Gate>& gate, int nThreads) {
  return new CThumbnailLoader(
      48,
      [](const QString& path, qint64* pCost) {
        *pCost = QFileInfo(path).baseName().toLongLong();
        return QImage();
      },
      [gate](const QString& path) { return gate->Make(path); }, nThreads);
}

// A JPEG whose EXIF Orientation (6: turned a quarter clockwise) makes it as wide as it is high stored.
void MakeTurnedJpeg(const std::string& path, int width, int height) {
  MakeJpeg(path, width, height);
  std::ifstream in(path, std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  in.close();
  const unsigned char tiff[] = {'E',  'x',  'i', 'f', 0, 0, 'I', 'I', 42, 0, 8, 0, 0, 0, 1, 0,
                                0x12, 0x01, 3,   0,   1, 0, 0,   0,   6,  0, 0, 0, 0, 0, 0, 0};
  std::string app1 = {'\xFF', '\xE1', 0, static_cast<char>(sizeof tiff + 2)};
  app1.append(reinterpret_cast<const char*>(tiff), sizeof tiff);
  bytes.insert(2, app1);
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

}  // namespace

class ThumbnailTest : public QObject {
  Q_OBJECT

 private slots:
  void init() {
    m_cache.reset(new QTemporaryDir);
    qputenv("XDG_CACHE_HOME", m_cache->path().toUtf8());
  }
  void cacheKeyAndPath_data();
  void cacheKeyAndPath();
  void cacheRootFollowsXdgCacheHome();
  void entryCountsOnlyWithItsTimeAndUri();
  void entryIsPrivateAndReplacedWhole();
  void standardMakeTurnsAndStores();
  void uiThreadNeverWaitsAndCheapestFirst();
  void pageDrawsWhileTheLoaderIsSlow();
  void rowsFollowPhotosChangedOnDisk();
  void previewFollowsTheSelection();
  void doubleClickOpensTheViewer();

 private:
  std::unique_ptr<QTemporaryDir> m_cache;
};

void ThumbnailTest::cacheKeyAndPath_data() {
  QTest::addColumn<QByteArray>("path");
  QTest::addColumn<QByteArray>("uri");
  QTest::addColumn<QString>("name");
  // The freedesktop cache's documented example name, so the key matches what file managers use.
  QTest::newRow("plain") << QByteArray("/home/jens/photos/me.png")
                         << QByteArray("file:///home/jens/photos/me.png")
                         << "c6ee772d9e49320e97ec29a7eb5b1697.png";
  QTest::newRow("spaces") << QByteArray("/photos/my trip/beach day.jpg")
                          << QByteArray("file:///photos/my%20trip/beach%20day.jpg")
                          << "30770b356d25089d0b7e0991f0ea44ee.png";
  // Bytes of UTF-8 names each as %XX, upper-case.
  QTest::newRow("non-ASCII") << QByteArray("/photos/caf\xC3\xA9/\xC3\x86r\xC3\xB8.jpg")
                             << QByteArray("file:///photos/caf%C3%A9/%C3%86r%C3%B8.jpg")
                             << "99f614c0b863e09afbe9e98b44789c33.png";
  QTest::newRow("hash") << QByteArray("/photos/#1 best.jpg") << QByteArray("file:///photos/%231%20best.jpg")
                        << "9d53d5475c667ef23f8063c9a27ca88c.png";
  QTest::newRow("reserved") << QByteArray("/photos/a;b[1]?.jpg")
                            << QByteArray("file:///photos/a%3Bb%5B1%5D%3F.jpg")
                            << "10ed326f1fbf6e389aa46bb01efbed7e.png";
  // What GLib leaves as it is in a path.
  QTest::newRow("kept") << QByteArray("/photos/it's(1)+&=@~!.jpg")
                        << QByteArray("file:///photos/it's(1)+&=@~!.jpg")
                        << "6556a8ede40e417fddd923ba42beff7d.png";
}

void ThumbnailTest::cacheKeyAndPath() {
  QFETCH(QByteArray, path);
  QFETCH(QByteArray, uri);
  QFETCH(QString, name);
  QCOMPARE(ThumbnailFileUri(path), uri);
  QCOMPARE(ThumbnailCacheName(uri), name);
  QCOMPARE(ThumbnailCachePath(path, ThumbnailCacheSize::kNormal),
           m_cache->path() + "/thumbnails/normal/" + name);
  QCOMPARE(ThumbnailCachePath(path, ThumbnailCacheSize::kLarge),
           m_cache->path() + "/thumbnails/large/" + name);
}

void ThumbnailTest::cacheRootFollowsXdgCacheHome() {
  QCOMPARE(ThumbnailCacheRoot(), m_cache->path() + "/thumbnails");
  // A relative or empty value does not count.
  for (const char* value : {"relative/cache", ""}) {
    qputenv("XDG_CACHE_HOME", value);
    QCOMPARE(ThumbnailCacheRoot(), QDir::homePath() + "/.cache/thumbnails");
  }
}

void ThumbnailTest::entryCountsOnlyWithItsTimeAndUri() {
  const QByteArray photo = "/photos/a.jpg";
  QImage picture(100, 50, QImage::Format_RGB888);
  picture.fill(Qt::blue);
  QVERIFY(WriteCachedThumbnail(photo, 1000, picture, ThumbnailCacheSize::kNormal));
  QImage read = ReadCachedThumbnail(photo, 1000, ThumbnailCacheSize::kNormal);
  QCOMPARE(read.size(), QSize(100, 50));
  // A photo changed since: its entry is stale.
  QVERIFY(ReadCachedThumbnail(photo, 1001, ThumbnailCacheSize::kNormal).isNull());
  QVERIFY(ReadCachedThumbnail(photo, 1000, ThumbnailCacheSize::kLarge).isNull());
  // An entry under the name of another photo, whose URI it does not carry, does not count for it.
  const QByteArray other = "/photos/b.jpg";
  QVERIFY(QDir().mkpath(QFileInfo(ThumbnailCachePath(other, ThumbnailCacheSize::kNormal)).path()));
  QVERIFY(QFile::copy(ThumbnailCachePath(photo, ThumbnailCacheSize::kNormal),
                      ThumbnailCachePath(other, ThumbnailCacheSize::kNormal)));
  QVERIFY(ReadCachedThumbnail(other, 1000, ThumbnailCacheSize::kNormal).isNull());
  // Nor does a damaged one.
  QFile damaged(ThumbnailCachePath(photo, ThumbnailCacheSize::kNormal));
  QVERIFY(damaged.open(QIODevice::WriteOnly | QIODevice::Truncate));
  damaged.write("\x89PNG\r\n\x1a\n garbage");
  damaged.close();
  QVERIFY(ReadCachedThumbnail(photo, 1000, ThumbnailCacheSize::kNormal).isNull());
}

void ThumbnailTest::entryIsPrivateAndReplacedWhole() {
  const QByteArray photo = "/photos/big.jpg";
  QImage picture(600, 300, QImage::Format_RGB888);
  picture.fill(Qt::green);
  QVERIFY(WriteCachedThumbnail(photo, 5, picture, ThumbnailCacheSize::kLarge));
  QVERIFY(WriteCachedThumbnail(photo, 6, picture, ThumbnailCacheSize::kLarge));
  const QString path = ThumbnailCachePath(photo, ThumbnailCacheSize::kLarge);
  // Fitted to 256, newest time, one file in the folder (no temporary left behind).
  QCOMPARE(ReadCachedThumbnail(photo, 6, ThumbnailCacheSize::kLarge).size(), QSize(256, 128));
  QCOMPARE(QDir(QFileInfo(path).path()).entryList(QDir::Files), QStringList{QFileInfo(path).fileName()});
  QCOMPARE(QFileInfo(path).permissions() & 0x7077, QFile::ReadOwner | QFile::WriteOwner);
  for (const QString& folder : {m_cache->path() + "/thumbnails", m_cache->path() + "/thumbnails/large"})
    QCOMPARE(QFileInfo(folder).permissions() & 0x7077,
             QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

void ThumbnailTest::standardMakeTurnsAndStores() {
  QTemporaryDir photos;
  const std::string path = photos.path().toStdString() + "/turned #1.jpg";
  MakeTurnedJpeg(path, 40, 20);
  const QString file = QString::fromStdString(path);
  qint64 cost = 0;
  QVERIFY(CThumbnailLoader::StandardProbe(file, 48, &cost).isNull());
  QCOMPARE(cost, QFileInfo(file).size());
  QImage made = CThumbnailLoader::StandardMake(file, 48);
  QCOMPARE(made.size(), QSize(20, 40));
  // The next probe finds it in the cache, under the name file managers look for.
  QImage cached = CThumbnailLoader::StandardProbe(file, 48, &cost);
  QCOMPARE(cached.size(), QSize(20, 40));
  QVERIFY(QFileInfo::exists(ThumbnailCachePath(QFile::encodeName(file), ThumbnailCacheSize::kNormal)));
  // A file that is gone costs nothing to try again; one that is no picture gives nothing.
  QVERIFY(CThumbnailLoader::StandardProbe(file + "x", 48, &cost).isNull());
  QVERIFY(cost < 0);
  const std::string text = photos.path().toStdString() + "/notes.jpg";
  std::ofstream(text) << "not a picture";
  QVERIFY(CThumbnailLoader::StandardMake(QString::fromStdString(text), 48).isNull());
}

void ThumbnailTest::uiThreadNeverWaitsAndCheapestFirst() {
  Watchdog watchdog("the loader blocked the UI thread");
  auto gate = std::make_shared<Gate>();
  std::unique_ptr<CThumbnailLoader> loader(SlowLoader(gate, 1));
  QStringList ready;
  connect(loader.get(), &CThumbnailLoader::Ready, [&](const QString& path) { ready << path; });
  // The first Make holds the only worker; the others wait their turn, probed.
  QVERIFY(loader->Picture("/p/50.jpg").isNull());
  QVERIFY(WaitFor([&] { return gate->m_nWaiting == 1; }));
  for (const char* path : {"/p/30.jpg", "/p/10.jpg", "/p/20.jpg"}) QVERIFY(loader->Picture(path).isNull());
  // The UI thread goes on: a timer fires and asking again returns at once while Make is held.
  bool bTicked = false;
  QTimer::singleShot(0, [&] { bTicked = true; });
  QVERIFY(WaitFor([&] { return bTicked && loader->PendingCount() == 3; }));
  QVERIFY(loader->Picture("/p/30.jpg").isNull());
  QVERIFY(ready.isEmpty());
  gate->Open();
  QVERIFY(WaitFor([&] { return ready.size() == 4; }));
  QCOMPARE(gate->m_made, (std::vector<QString>{"/p/50.jpg", "/p/10.jpg", "/p/20.jpg", "/p/30.jpg"}));
  QCOMPARE(loader->Picture("/p/10.jpg").size(), QSize(8, 6));
  QVERIFY(!loader->Failed("/p/10.jpg"));
}

// The page with a loader that makes nothing until the test says so: the rows are drawn and the
// list takes input meanwhile, and the pictures appear once made.
void ThumbnailTest::pageDrawsWhileTheLoaderIsSlow() {
  Watchdog watchdog("the Thumbnails page waited for its loader");
  auto gate = std::make_shared<Gate>();
  ViewFixture f;
  f.UseGallery({"1.jpg", "2.jpg", "3.jpg"});
  CThumbPage* page = f.m_pView->ThumbPage();
  page->SetThumbnailLoader(SlowLoader(gate, 2));
  f.m_pView->RefreshImageList();
  CDragListCtrl* list = page->List();
  list->viewport()->repaint();
  QVERIFY(WaitFor([&] { return gate->m_nWaiting == 2; }));
  list->setFocus();
  QTest::keyClick(list, Qt::Key_A, Qt::ControlModifier);
  QCOMPARE(list->selectedItems().size(), 3);
  list->viewport()->repaint();
  QVERIFY(page->Thumbnails()->Picture(page->RowPicturePath(0)).isNull());
  gate->Open();
  QVERIFY(WaitFor([&] {
    list->viewport()->repaint();
    for (int row = 0; row < 3; ++row) {
      if (page->Thumbnails()->Picture(page->RowPicturePath(row)).isNull()) return false;
    }
    return true;
  }));
  QCOMPARE(page->RowPicturePath(1), QString::fromStdString(f.dir() + "2.jpg"));
}

// A photo changed on disk since its row's picture was made (retouched, or broken) is looked at again
// once the rows are rebuilt (Apply, Undo, a build), by the row and the preview; the picture made before
// stays on screen meanwhile.
void ThumbnailTest::rowsFollowPhotosChangedOnDisk() {
  ViewFixture f;
  f.UseGallery({"1.jpg", "2.jpg"});
  CThumbPage* page = f.m_pView->ThumbPage();
  CThumbnailLoader* loader = page->Thumbnails();
  const QString one = page->RowPicturePath(0);
  const QString two = page->RowPicturePath(1);
  auto shown = [&](const QString& path) {
    page->List()->viewport()->repaint();
    return loader->Picture(path).size();
  };
  QVERIFY(WaitFor([&] { return shown(one) == QSize(32, 24) && shown(two) == QSize(32, 24); }));
  CPhotoPreview* preview = page->Preview();
  f.SelectRows({0});
  QVERIFY(WaitFor([&] { return !preview->pixmap().isNull(); }));
  const QSize previewed = preview->pixmap().size();
  MakeJpeg(f.dir() + "1.jpg", 64, 16);
  std::ofstream(f.dir() + "2.jpg", std::ios::trunc) << "not a picture";
  // Later than the cache's entries, which count whole seconds.
  for (const char* name : {"1.jpg", "2.jpg"}) {
    const std::string path = f.dir() + name;
    std::filesystem::last_write_time(path, std::filesystem::last_write_time(path) + std::chrono::seconds(5));
  }
  // Drawing alone looks at no file.
  QCOMPARE(shown(one), QSize(32, 24));
  f.m_pView->RefreshImageList();
  QCOMPARE(shown(one), QSize(32, 24));
  QVERIFY(WaitFor([&] { return shown(one) == QSize(32, 8) && loader->Failed(two); }));
  QVERIFY(loader->Picture(two).isNull());
  f.SelectRows({0});
  QVERIFY(WaitFor([&] { return !preview->pixmap().isNull() && preview->pixmap().size() != previewed; }));
}

// The preview beside the caption shows the row the caption belongs to, says when its file is missing
// and empties when nothing is selected.
void ThumbnailTest::previewFollowsTheSelection() {
  ViewFixture f;
  f.UseGallery({"1.jpg", "2.jpg", "gone.jpg"});
  std::remove((f.dir() + "gone.jpg").c_str());
  f.m_pView->RefreshImageList();
  CThumbPage* page = f.m_pView->ThumbPage();
  CPhotoPreview* preview = page->Preview();
  f.SelectRows({0, 1});
  QCOMPARE(preview->Photo(), QString::fromStdString(f.dir() + "2.jpg"));
  QVERIFY(WaitFor([&] { return !preview->pixmap().isNull(); }));
  page->List()->clearSelection();
  QVERIFY(preview->Photo().isEmpty());
  QVERIFY(preview->pixmap().isNull());
  // Rows rebuilt (Apply, Undo) are none of them selected, so nothing is previewed either.
  f.SelectRows({0});
  QVERIFY(WaitFor([&] { return !preview->pixmap().isNull(); }));
  f.m_pView->RefreshImageList();
  QVERIFY(preview->Photo().isEmpty());
  QVERIFY(preview->pixmap().isNull());
  f.SelectRows({2});
  QCOMPARE(preview->text(), QString("The file of this photo is missing."));
}

// A double click on a row opens the photo big in a window of its own; a file that is no picture says so.
void ThumbnailTest::doubleClickOpensTheViewer() {
  ViewFixture f;
  f.UseGallery({"1.jpg", "notes.jpg"});
  std::ofstream(f.dir() + "notes.jpg", std::ios::trunc) << "not a picture";
  f.m_pView->RefreshImageList();
  CThumbPage* page = f.m_pView->ThumbPage();
  CDragListCtrl* list = page->List();
  QTest::mouseDClick(list->viewport(), Qt::LeftButton, {},
                     list->visualItemRect(list->topLevelItem(0)).center());
  QCOMPARE(page->Viewers().size(), 1);
  CPhotoViewer* viewer = page->Viewers().at(0);
  QVERIFY(viewer->isVisible());
  QVERIFY(WaitFor([&] { return !viewer->Picture()->pixmap().isNull(); }));
  QCOMPARE(viewer->Picture()->pixmap().size(), QSize(40, 30));
  page->OpenViewer(page->RowPicturePath(1));
  CPhotoViewer* broken = page->Viewers().at(1);
  QVERIFY(WaitFor([&] { return broken->Picture()->text().endsWith("cannot be read as a picture."); }));
  viewer->close();
  QVERIFY(WaitFor([&] { return page->Viewers().at(0).isNull(); }));
}

QTEST_MAIN(ThumbnailTest)
#include "thumbnail_test.moc"
