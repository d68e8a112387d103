#pragma once

#include <QImage>
#include <QString>

namespace fw {

// The freedesktop thumbnail cache that file managers share: $XDG_CACHE_HOME/thumbnails (else
// ~/.cache/thumbnails), "normal" for pictures of at most 128 pixels and "large" for 256. An entry is
// a PNG named by the MD5 of the file's URI, carrying the URI and the file's modification time (whole
// seconds) as the text chunks Thumb::URI and Thumb::MTime; it counts only while that time matches.
//
// Threads: any; the functions share no state.
enum class ThumbnailCacheSize { kNormal = 128, kLarge = 256 };

// The file: URI of an absolute path as GLib spells it: each byte outside the letters, digits and
// "!$&'()*+,-./:=@_~" as %XX in upper-case hex (so a space is %20, "#" is %23, "é" is %C3%A9).
QByteArray ThumbnailFileUri(const QByteArray& absolutePath);
// The entry's file name: the MD5 of the URI in lower-case hex, then ".png".
QString ThumbnailCacheName(const QByteArray& uri);
// The cache's folder (no trailing "/"), from $XDG_CACHE_HOME when it is an absolute path, else $HOME.
QString ThumbnailCacheRoot();
// Where the entry of that file lies for the size.
QString ThumbnailCachePath(const QByteArray& absolutePath, ThumbnailCacheSize size);

// The cached picture of the file, or a null image when there is none, it is not a PNG, it names
// another URI or its Thumb::MTime is not mtime.
QImage ReadCachedThumbnail(const QByteArray& absolutePath, qint64 mtime, ThumbnailCacheSize size);
// Stores the picture (scaled down to fit the size when larger) with its URI and mtime: written to a
// 0600 temporary file beside the entry and renamed over it, the folders made 0700 when missing.
// False when it could not be written; nothing half-written is left.
bool WriteCachedThumbnail(const QByteArray& absolutePath, qint64 mtime, const QImage& picture,
                          ThumbnailCacheSize size);

}  // namespace fw
