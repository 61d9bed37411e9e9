#pragma once

#include "platform/Fd.h"
#include "platform/MountPlace.h"

#include <QByteArray>
#include <QString>

#include <fcntl.h>
#include <optional>

// Finding and opening the Trash folders for one move. Below the folder that
// holds a Trash, every folder is reached through the handle of the one above
// it, never through a link (the home Trash itself excepted, see
// openHomeTrash), and checked on its own handle; the files and info folders
// are written only through the handles opened here. Every Trash folder used
// is made private to the user (mode 700) before anything moves in.
namespace Platform::Trash {

// A handle on a real folder, never reached through a link (as every folder of
// a Trash is).
inline constexpr int realFolderFlags = O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
// A handle on a folder reached as any path is, links followed.
inline constexpr int followedFolderFlags = O_PATH | O_DIRECTORY | O_CLOEXEC;

// A Trash folder open for one move.
struct OpenTrash {
    Fd files, info;
    QByteArray path;   // the Trash folder, links resolved
    QByteArray topdir; // the top of its volume; empty for the home Trash
};

// Either an open Trash folder or the reason none can be used.
struct TrashChoice {
    std::optional<OpenTrash> trash;
    QString problem;
};

// The home Trash's path: $XDG_DATA_HOME/Trash, or ~/.local/share/Trash.
QByteArray homeTrashPath();

// Opens the deepest folder of path that exists, following links as any path
// is followed: path itself, or the nearest folder above it. Invalid when not
// even the root folder can be opened.
Fd openNearestFolder(const QByteArray& path);

// The mount that holds the home Trash's data folder, or that will hold it once
// created: that of its nearest existing folder, reached as openHomeTrash
// reaches it. None when nothing on its path can be opened.
std::optional<MountPlace> homeTrashPlace(const QByteArray& path);

// Opens the home Trash, creating what is missing (folders private to the
// user) only once the folder they go into is known to lie on the mount
// expected. The folders above the Trash folder are the user's own and are
// followed like any path. The Trash folder may be a link when it lies in a
// data folder of the user's that no one else can write to; what it reaches,
// and the folders inside it, must be real folders owned by the user on the
// mount expected.
TrashChoice openHomeTrash(const QByteArray& path, const MountPlace& expected);

// Opens the user's Trash at the top of a volume (top is a handle on its top
// folder, topPath its path): $topdir/.Trash/$uid when .Trash is a real sticky
// folder and that folder can be used, else $topdir/.Trash-$uid.
TrashChoice openTopdirTrash(int top, const QByteArray& topPath);

// The failure of a write inside the Trash folder at path.
QString cannotWrite(const QByteArray& trashPath, int error);

} // namespace Platform::Trash
