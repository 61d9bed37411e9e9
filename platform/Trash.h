#pragma once

#include "core/FileURL.h"

#include <QByteArray>
#include <QString>

namespace Platform {

// Moves items to the user's Trash the way every Linux desktop shares it:
// items on the home file system go to $XDG_DATA_HOME/Trash, items on another
// file system go to a Trash folder at the top of that file system
// ($topdir/.Trash/$uid when the administrator provides a sticky .Trash,
// else $topdir/.Trash-$uid). Each trashed item gets an info file with its
// original path and the deletion time, so file managers and other tools can
// list and restore it.
//
// An item is only ever renamed into the Trash: it is never copied, never
// unlinked and never deleted. When no Trash on the item's own file system can
// be used, the move fails and the item stays where it was.
namespace Trash {

struct Outcome {
    enum class Kind { failed, trashed, alreadyMissing };

    Kind kind = Kind::failed;
    QString message;        // failed: the reason, in words a user can read
    QByteArray trashedPath; // trashed: where the item lies now, inside the Trash's files folder
};

// Moves the item at path (raw file-system bytes; a relative path is taken
// from the current folder) to the Trash. The item itself is moved, never what
// a symbolic link points to. Blocking; safe to call from any thread; needs no
// event loop.
Outcome move(const QByteArray& path);
Outcome move(const DiskCore::FileURL& url);

} // namespace Trash
} // namespace Platform
