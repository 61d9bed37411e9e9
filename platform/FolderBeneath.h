#pragma once

#include <QByteArrayList>

namespace Platform {

// How openFolderBeneath reaches its folder.
enum class PathWalk {
    automatic,            // openat2 where the kernel lets this process use it, else by name
    componentByComponent, // one name at a time, as on kernels without openat2
};

// Opens the folder that the names lead to from the open folder root (no
// names: root itself again) without following a symbolic link on the way and
// without leaving root. Answers an O_PATH descriptor the caller closes, or a
// negative error number: -ELOOP when one of the names is a link, -ENOTDIR when
// one is something else that is not a folder, -ENOENT when one is missing,
// other errors as the system gave them. Every name must be a plain name: not
// empty, not "." or "..", without "/".
int openFolderBeneath(int root, const QByteArrayList& names, PathWalk walk = PathWalk::automatic);

// True when name can be one of the names above.
bool isPlainName(const QByteArray& name);

} // namespace Platform
