#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QUrl>

// Paths in raw file-system bytes and the file URLs that carry them.
namespace Platform {

// A file URL for a path in its raw file-system bytes. Bytes that are not valid
// UTF-8 stay percent-encoded, so pathFromFileURL gives back exactly the same path;
// for a valid UTF-8 path the URL equals QUrl::fromLocalFile's.
inline QUrl fileURLFromPath(QByteArrayView path) {
    QUrl url;
    url.setScheme(QStringLiteral("file"));
    url.setPath(QString::fromLatin1(path.toByteArray().toPercentEncoding("/")), QUrl::TolerantMode);
    return url;
}

// The path of a file URL in raw file-system bytes, as the URL gives it.
inline QByteArray pathFromFileURL(const QUrl& url) {
    return QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1());
}

// The path of a file URL with "." and ".." resolved and no trailing "/"; the
// key of a scan among the recent scans. Bytes that are not UTF-8 survive.
QString standardizedPath(const QUrl& url);

// The name shown for a chosen folder: its last path component, "/" for the root.
QString folderDisplayName(const QUrl& url);

} // namespace Platform
