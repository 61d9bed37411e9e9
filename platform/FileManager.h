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

struct RevealOutcome {
    RevealRoute route = RevealRoute::none;
    // For route none: why neither way showed the items, in words for the
    // user (what the file manager's service answered, and why each folder
    // did not open). Empty otherwise.
    QString problem;
};

// Called once it is known how opening a folder went: with an empty text, or
// with why it could not be opened, in words for the user.
using FolderOpened = std::function<void(const QString& problem)>;
// Opens one folder (raw path bytes) in the user's preferred application and
// calls back once it knows how that went (at once or later, through the
// calling thread's event loop).
using FolderOpener = std::function<void(const QByteArray& folder, FolderOpened done)>;
using RevealDone = std::function<void(const RevealOutcome&)>;

// The title of the alert that tells of a reveal that showed nothing.
QString failureTitle();

// Asks the file manager on the session bus to show the items (paths are raw
// file-system bytes) with the items selected. When no file manager answers (no
// bus, no service, an error or no reply within a couple of seconds) the parent
// folders are opened instead. Returns at once; the outcome arrives through the
// calling thread's event loop, which then calls done (when given). Opening a
// folder is known to have worked or failed only when its opener ends, which
// may be long after, or after the application has quit (done is then never
// called): whoever done reaches must still be there, or be checked for.
void reveal(const QList<QByteArray>& paths, RevealDone done = {});

// The same on a given bus, with a given way of opening folders and a given
// time-out in milliseconds.
void reveal(const QList<QByteArray>& paths, const QDBusConnection& bus,
            const FolderOpener& openFolder, int timeoutMs, RevealDone done);

// Opens a folder through xdg-open, found on the PATH, and calls done when
// xdg-open ends: with no problem when it ended successfully, with why when it
// could not be started or ended with an error, however late. xdg-open may run
// the program that shows the folder until that program ends; it is watched
// that long, without blocking, and left running when the application quits.
void openFolder(const QByteArray& folder, FolderOpened done);

// The file URI of a path (raw bytes, percent-encoded as URIs need).
QString fileUri(const QByteArray& path);

} // namespace FileManager
} // namespace Platform
