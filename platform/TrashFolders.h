#pragma once

#include "platform/Fd.h"
#include "platform/MountPlace.h"

#include <QByteArray>
#include <QString>

#include <optional>

// Finding and opening the Trash folders for one move. Below the folder that
// holds a Trash, every folder is reached through the handle of the one above
// it, never through a link, and checked on its own handle; the files and
// info folders are written only through the handles opened here.
namespace Platform::Trash {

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

// The mount that holds the home Trash, or that will hold it once created:
// that of its nearest existing folder. None when nothing on its path exists.
std::optional<MountPlace> homeTrashPlace(const QByteArray& path);

// Opens the home Trash, creating what is missing (folders private to the
// user). The folders above it are the user's own and are followed like any
// path; the Trash folder and those inside it must be real folders owned by
// the user, on the mount expected.
TrashChoice openHomeTrash(const QByteArray& path, const MountPlace& expected);

// Opens the user's Trash at the top of a volume (top is a handle on its top
// folder, topPath its path): $topdir/.Trash/$uid when .Trash is a real sticky
// folder and that folder can be used, else $topdir/.Trash-$uid.
TrashChoice openTopdirTrash(int top, const QByteArray& topPath);

// The failure of a write inside the Trash folder at path.
QString cannotWrite(const QByteArray& trashPath, int error);

// The effective user's ID as the Trash folders' names hold it.
QByteArray userID();
// The system's own text for an error number, in the user's language.
QString errorText(int error);
// A path in raw bytes as the user reads it.
QString shown(const QByteArray& path);
QByteArray joined(const QByteArray& folder, const QByteArray& name);
QByteArray parentOf(const QByteArray& path);
// An absolute path without empty or "." components and without a trailing
// slash; ".." is left to the file system.
QByteArray absoluteClean(const QByteArray& path);
// The path of an open file as the system knows it now, links resolved; empty
// when the system cannot tell.
QByteArray pathOf(int fd);

} // namespace Platform::Trash
