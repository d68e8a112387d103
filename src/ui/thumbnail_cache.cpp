/*
 * Stores and finds small PNG pictures of files in a cache on disk. A path becomes a file URI, the
 * URI's hash becomes the entry's name, and the root and size folder go in front, so reader and
 * writer reach the same entry from the same path. The writer puts the URI and time into the PNG as
 * text, and the reader compares both before it decodes. Nothing is kept in memory between calls.
 */
#include "ui/thumbnail_cache.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QImageReader>
#include <QImageWriter>
#include <QTemporaryFile>
#include <cstdio>
#include <map>
#include <string>

#include "image/png_text.h"

namespace fw {

namespace {

constexpr qint64 kMaxEntryBytes = 4 << 20;

bool KeptInUri(unsigned char c) {
  if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return true;
  static const char kKept[] = "!$&'()*+,-./:=@_~";
  for (const char* p = kKept; *p; ++p) {
    if (c == static_cast<unsigned char>(*p)) return true;
  }
  return false;
}

const char* Folder(ThumbnailCacheSize size) {
  return size == ThumbnailCacheSize::kLarge ? "large" : "normal";
}

// Makes the folder 0700 when it is missing; true when it is there.
bool MakePrivateFolder(const QString& path) {
  QDir dir(path);
  if (dir.exists()) return true;
  // Another process may create the folder between the check and mkdir, so a failed mkdir still
  // counts as success when the folder is there by now.
  if (!QDir().mkdir(path)) return dir.exists();
  return QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

}  // namespace

QByteArray ThumbnailFileUri(const QByteArray& absolutePath) {
  static const char kHex[] = "0123456789ABCDEF";
  QByteArray uri("file://");
  for (char ch : absolutePath) {
    // char may be signed; a byte such as 0xC3 would then be negative and index before the start of
    // kHex.
    auto c = static_cast<unsigned char>(ch);
    if (KeptInUri(c)) {
      uri += ch;
    } else {
      // The high and low four bits pick one digit each: ';' is 0x3B, so 3 and 11 give "%3B". '%'
      // itself becomes "%25", so a name holding "%20" and one holding a space get different URIs.
      uri += '%';
      uri += kHex[c >> 4];
      uri += kHex[c & 15];
    }
  }
  return uri;
}

QString ThumbnailCacheName(const QByteArray& uri) {
  return QString::fromLatin1(QCryptographicHash::hash(uri, QCryptographicHash::Md5).toHex()) + ".png";
}

QString ThumbnailCacheRoot() {
  QString cache = qEnvironmentVariable("XDG_CACHE_HOME");
  // XDG_CACHE_HOME counts only when it is absolute; a relative value is ignored, as desktops do.
  if (cache.isEmpty() || !QDir::isAbsolutePath(cache)) cache = QDir::homePath() + "/.cache";
  return cache + "/thumbnails";
}

QString ThumbnailCachePath(const QByteArray& absolutePath, ThumbnailCacheSize size) {
  return ThumbnailCacheRoot() + '/' + Folder(size) + '/' + ThumbnailCacheName(ThumbnailFileUri(absolutePath));
}

QImage ReadCachedThumbnail(const QByteArray& absolutePath, qint64 mtime, ThumbnailCacheSize size) {
  QFile file(ThumbnailCachePath(absolutePath, size));
  // An entry is small; anything large is not a thumbnail.
  if (!file.open(QIODevice::ReadOnly) || file.size() > kMaxEntryBytes) return {};
  const QByteArray bytes = file.read(kMaxEntryBytes);
  // Qt's reader splits keys at ':', so the chunks are read here.
  std::map<std::string, std::string> texts;
  if (!ReadPngTextChunks(reinterpret_cast<const uint8_t*>(bytes.constData()),
                         static_cast<size_t>(bytes.size()), &texts))
    return {};
  // A missing chunk reads as an empty string, which never equals a number, so an entry without a
  // time is refused.
  if (texts["Thumb::MTime"] != std::to_string(mtime)) return {};
  if (texts["Thumb::URI"] != ThumbnailFileUri(absolutePath).toStdString()) return {};
  QBuffer buffer(const_cast<QByteArray*>(&bytes));
  QImageReader reader(&buffer, "png");
  reader.setDecideFormatFromContent(false);
  const int side = static_cast<int>(size);
  // The size is checked before read() decodes, so a 300x40 entry in the "large" folder is refused
  // without unpacking its pixels.
  if (!reader.canRead() || reader.size().width() > side || reader.size().height() > side) return {};
  return reader.read();
}

bool WriteCachedThumbnail(const QByteArray& absolutePath, qint64 mtime, const QImage& picture,
                          ThumbnailCacheSize size) {
  if (picture.isNull()) return false;
  const QString root = ThumbnailCacheRoot();
  const QString folder = root + '/' + Folder(size);
  QString parent = root.left(root.lastIndexOf('/'));
  // mkdir makes one level only, so the order matters: the cache folder, then the root, then the
  // size folder.
  if (!QDir().mkpath(parent) || !MakePrivateFolder(root) || !MakePrivateFolder(folder)) return false;
  const int side = static_cast<int>(size);
  QImage image = picture.width() > side || picture.height() > side
                     ? picture.scaled(side, side, Qt::KeepAspectRatio, Qt::SmoothTransformation)
                     : picture;
  const QByteArray uri = ThumbnailFileUri(absolutePath);
  image.setText(QStringLiteral("Thumb::URI"), QString::fromLatin1(uri));
  image.setText(QStringLiteral("Thumb::MTime"), QString::number(mtime));
  image.setText(QStringLiteral("Software"), QStringLiteral("Folioweave"));
  // QTemporaryFile makes its file 0600.
  QTemporaryFile file(folder + "/folioweave-XXXXXX.png");
  if (!file.open()) return false;
  QImageWriter writer(&file, "png");
  // The flush brings a failed write, as on a full disk, to light before the rename could replace a
  // good entry.
  if (!writer.write(image) || !file.flush()) return false;
  const QString target = folder + '/' + ThumbnailCacheName(uri);
  file.close();
  // rename(2) replaces an older entry in one step, so a reader sees the old file or the new one.
  if (std::rename(QFile::encodeName(file.fileName()).constData(), QFile::encodeName(target).constData()) != 0)
    return false;
  // The failing returns after open() leave auto-removal on, so the destructor deletes the
  // temporary file.
  file.setAutoRemove(false);
  return true;
}

}  // namespace fw
