#pragma once

#include "platform/VolumeInfo.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QUrl>

#include <optional>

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

// What one scan is made for: a mounted volume or a folder.
struct ScanTarget {
    QUrl url;                            // where the scan starts
    QString name;                        // shown for the target and given to the root node
    std::optional<quint64> volumeUsed{}; // bytes used on the volume; none for a folder

    bool operator==(const ScanTarget&) const = default;

    // The path the scanner receives: the URL's path, not standardized.
    QByteArray path() const { return pathFromFileURL(url); }

    // The target for scanning a whole volume.
    static ScanTarget forVolume(const VolumeInfo& volume) {
        return {volume.url, volume.name, volume.used()};
    }
};

} // namespace Platform
