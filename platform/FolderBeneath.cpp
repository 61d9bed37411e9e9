#include "platform/FolderBeneath.h"

#include "platform/Fd.h"

#include <cerrno>
#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace Platform {
namespace {

// A handle on a folder to walk from; each step says how links are treated
// (openat2's resolve flags, or O_NOFOLLOW name by name).
constexpr int walkHandleFlags = O_PATH | O_DIRECTORY | O_CLOEXEC;

// openat2 answers ENOSYS on kernels before 5.6 and EPERM where a seccomp
// filter keeps it from this process; the walk by name then does the same.
bool openat2Unavailable(int error) {
    return error == ENOSYS || error == EPERM;
}

int walkByName(int root, const QByteArrayList& names) {
    Fd current(::openat(root, ".", walkHandleFlags));
    if (!current.valid())
        return -errno;
    for (const QByteArray& name : names) {
        const int next = ::openat(current.get(), name.constData(), walkHandleFlags | O_NOFOLLOW);
        if (next < 0) {
            const int error = errno;
            if (error != ENOTDIR && error != ELOOP)
                return -error;
            // O_PATH | O_NOFOLLOW reports a link as "not a folder"; tell the two apart.
            struct stat st {};
            if (::fstatat(current.get(), name.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0)
                return -errno;
            return S_ISLNK(st.st_mode) ? -ELOOP : S_ISDIR(st.st_mode) ? -error : -ENOTDIR;
        }
        current.reset(next);
    }
    return current.release();
}

} // namespace

bool isPlainName(const QByteArray& name) {
    return !name.isEmpty() && name != "." && name != ".." && !name.contains('/') &&
           !name.contains('\0');
}

int openFolderBeneath(int root, const QByteArrayList& names, PathWalk walk) {
    for (const QByteArray& name : names) {
        if (!isPlainName(name))
            return -EINVAL;
    }
    if (walk == PathWalk::automatic) {
        open_how how{};
        how.flags = walkHandleFlags;
        how.resolve = RESOLVE_NO_SYMLINKS | RESOLVE_NO_MAGICLINKS | RESOLVE_BENEATH;
        const QByteArray relative = names.isEmpty() ? QByteArray(".") : names.join('/');
        const long fd = ::syscall(SYS_openat2, root, relative.constData(), &how, sizeof how);
        if (fd >= 0)
            return static_cast<int>(fd);
        if (!openat2Unavailable(errno))
            return -errno;
    }
    return walkByName(root, names);
}

} // namespace Platform
