#pragma once

#include "platform/MountPlace.h"

#include <QByteArray>
#include <QString>

#include <optional>

// The checks an item passes before any Trash folder is made for it, so that
// a move refused changes nothing. Each answers the reason to refuse, in words
// a user can read, or none when the item may move.
namespace Platform::Trash {

// An item that is, or holds, a Trash folder of the user's (the home Trash, or
// one at the top of the item's volume), or that already lies in one. Folders
// are compared by identity, walking up through "..", so another path to the
// same folder (a bind mount) changes nothing. folder is a handle on the
// item's folder, top one on the top of its volume.
std::optional<QString> trashOverlap(const EntryFacts& item, int folder, int top,
                                    const QByteArray& itemPath, const QByteArray& name);

// A folder with another volume mounted inside it, which a rename would carry
// along into the Trash, as the kernel's mount table of this process shows it
// now. itemPath is the folder's path, links resolved.
std::optional<QString> mountedInside(const EntryFacts& item, const QByteArray& itemPath);

// The error a rename of the entry name out of its open folder would meet for
// this user: EACCES without write and search permission on the folder (or,
// for a folder, on the folder itself), EPERM in a sticky folder where the
// user owns neither the folder nor the item. 0 when nothing stands in the way.
int renameDenied(int folder, const EntryFacts& folderFacts, const char* name,
                 const EntryFacts& item);

} // namespace Platform::Trash
