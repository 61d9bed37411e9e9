#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <functional>

class QDBusConnection;

namespace Platform {

// Shows items in the desktop's file manager.
namespace FileManager {

// How a reveal went: the file manager selected the items, or the items'
// parent folders were opened instead, or neither could be done.
enum class RevealRoute { fileManager, parentFolders, none };

// Opens one folder (raw path bytes) in the user's preferred application;
// true when that could be started.
using FolderOpener = std::function<bool(const QByteArray& folder)>;
using RevealDone = std::function<void(RevealRoute)>;

// Asks the file manager on the session bus to show the items (paths are raw
// file-system bytes) with the items selected. When no file manager answers (no
// bus, no service, an error or no reply within a couple of seconds) the parent
// folders are opened instead. Returns at once; the answer arrives through the
// calling thread's event loop, which then calls done (when given).
void reveal(const QList<QByteArray>& paths, RevealDone done = {});

// The same on a given bus, with a given way of opening folders and a given
// time-out in milliseconds.
void reveal(const QList<QByteArray>& paths, const QDBusConnection& bus,
            const FolderOpener& openFolder, int timeoutMs, RevealDone done);

// Opens a folder through xdg-open, without waiting for it.
bool openFolder(const QByteArray& folder);

// The file URI of a path (raw bytes, percent-encoded as URIs need).
QString fileUri(const QByteArray& path);

} // namespace FileManager
} // namespace Platform
