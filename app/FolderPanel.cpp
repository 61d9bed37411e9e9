/*
 * Names a folder by its standardized path's last part, or "/" when that part is empty.
 */
#include "app/FolderPanel.h"

#include "app/AppState.h"

QString folderDisplayName(const QUrl& url) {
    const QString last = AppState::standardizedPath(url).section(QLatin1Char('/'), -1);
    return last.isEmpty() ? QStringLiteral("/") : last;
}
