#include "platform/FilePaths.h"

#include <QDir>

namespace Platform {

QString standardizedPath(const QUrl& url) {
    // Latin-1 carries the raw bytes through cleanPath unchanged: it only looks
    // at "/" and ".".
    const QString cleaned = QDir::cleanPath(QString::fromLatin1(pathFromFileURL(url)));
    return QString::fromUtf8(cleaned.toLatin1());
}

QString folderDisplayName(const QUrl& url) {
    const QString last = standardizedPath(url).section(QLatin1Char('/'), -1);
    return last.isEmpty() ? QStringLiteral("/") : last;
}

} // namespace Platform
