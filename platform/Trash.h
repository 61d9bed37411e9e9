#pragma once

#include "core/NodeTypes.h"
#include "platform/FolderBeneath.h"

#include <QByteArray>
#include <QByteArrayList>
#include <QString>

#include <optional>

namespace Platform {

// Moves items to the user's Trash the way every Linux desktop shares it:
// items on the mount that holds the home Trash go to $XDG_DATA_HOME/Trash,
// items on any other mount (another file system, or a bind mount of the home
// one) go to a Trash folder at the top of that mount ($topdir/.Trash/$uid
// when the administrator provides a sticky .Trash, else $topdir/.Trash-$uid).
// Each trashed item gets an info file with its original path and the deletion
// time, so file managers and other tools can list and restore it.
//
// An item is only ever renamed into the Trash: it is never copied, never
// unlinked and never deleted. When no Trash on the item's own mount can be
// used, the move fails and the item stays where it was.
namespace Trash {

struct Outcome {
    enum class Kind { failed, trashed, alreadyMissing };

    Kind kind = Kind::failed;
    QString message;        // failed: the reason, in words a user can read
    QByteArray trashedPath; // trashed: where the item lies now, inside the Trash's files folder
};

// An item as a scan found it: the scanned folder, the names that lead from it
// to the item, and what the item was.
struct Item {
    QByteArray root;      // raw path bytes; links in it are followed, as when it was scanned
    QByteArrayList names; // from the scanned folder down to the item itself, at least one
    DiskCore::NodeKind kind = DiskCore::NodeKind::file;
    // The scanned folder as the scan found it; when given, the move refuses
    // a folder at root that is not this one.
    std::optional<DiskCore::FileIdentity> rootIdentity;
};

// Moves the item to the Trash without following any link below its scanned
// folder: when the scanned folder is not the one scanned any more, a folder
// on the way has become a link, the item is no longer the kind of item that
// was scanned, it is the top of a mount or holds one, it is or holds a Trash
// folder or lies in one, or this user may not take it out of its folder,
// nothing moves, no Trash folder is made and the outcome is failed with the
// reason. The item itself is moved, never what a link points to.
// Blocking; safe to call from any thread; needs no event loop.
Outcome move(const Item& item, PathWalk walk = PathWalk::automatic);

// Moves the item at path (raw file-system bytes; a relative path is taken from
// the current folder) as it is now: links on the way to its folder are
// followed, the item itself is moved, never what a link points to.
Outcome move(const QByteArray& path);

} // namespace Trash
} // namespace Platform
