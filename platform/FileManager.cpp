#include "platform/FileManager.h"

#include "core/FileURL.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QProcess>
#include <QStringList>

namespace Platform::FileManager {
namespace {

constexpr int answerTimeoutMs = 2000;

QByteArray parentOf(const QByteArray& path) {
    QByteArray trimmed = path;
    while (trimmed.size() > 1 && trimmed.endsWith('/'))
        trimmed.chop(1);
    const qsizetype slash = trimmed.lastIndexOf('/');
    if (slash < 0)
        return QByteArray(".");
    return slash == 0 ? QByteArray("/") : trimmed.left(slash);
}

RevealRoute openParents(const QList<QByteArray>& paths, const FolderOpener& openFolder) {
    QList<QByteArray> opened;
    bool any = false;
    for (const QByteArray& path : paths) {
        const QByteArray parent = parentOf(path);
        if (opened.contains(parent))
            continue;
        opened.append(parent);
        any = (openFolder && openFolder(parent)) || any;
    }
    return any ? RevealRoute::parentFolders : RevealRoute::none;
}

void finish(const RevealDone& done, RevealRoute route) {
    if (done)
        done(route);
}

} // namespace

QString fileUri(const QByteArray& path) {
    return QString::fromStdString(DiskCore::FileURL{path.toStdString(), false}.absoluteString());
}

bool openFolder(const QByteArray& folder) {
    // A URI keeps every byte of the name, whatever the locale makes of it.
    return QProcess::startDetached(QStringLiteral("xdg-open"), {fileUri(folder)});
}

void reveal(const QList<QByteArray>& paths, RevealDone done) {
    reveal(paths, QDBusConnection::sessionBus(), openFolder, answerTimeoutMs, std::move(done));
}

void reveal(const QList<QByteArray>& paths, const QDBusConnection& bus,
            const FolderOpener& openFolder, int timeoutMs, RevealDone done) {
    if (paths.isEmpty())
        return finish(done, RevealRoute::none);
    if (!bus.isConnected())
        return finish(done, openParents(paths, openFolder));

    QStringList uris;
    for (const QByteArray& path : paths)
        uris.append(fileUri(path));
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.FileManager1"),
        QStringLiteral("/org/freedesktop/FileManager1"),
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItems"));
    call << uris << QString();

    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call, timeoutMs));
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher,
                     [paths, openFolder, done](QDBusPendingCallWatcher* self) {
                         self->deleteLater();
                         if (!self->isError())
                             return finish(done, RevealRoute::fileManager);
                         finish(done, openParents(paths, openFolder));
                     });
}

} // namespace Platform::FileManager
