#include "platform/TrashChecks.h"

#include "platform/Fd.h"
#include "platform/MountInfo.h"
#include "platform/PathText.h"
#include "platform/TrashFolders.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <linux/capability.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>
#include <vector>

namespace Platform::Trash {
namespace {

using DiskCore::FileIdentity;

std::optional<FileIdentity> identityOf(int folder) {
    const std::optional<EntryFacts> facts = entryFacts(folder);
    return facts ? std::optional(facts->identity) : std::nullopt;
}

bool contains(const std::vector<FileIdentity>& folders, const FileIdentity& identity) {
    return std::find(folders.begin(), folders.end(), identity) != folders.end();
}

bool hasCapability(int capability) {
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[_LINUX_CAPABILITY_U32S_3]{};
    if (syscall(SYS_capget, &header, data) != 0)
        return geteuid() == 0;
    return (data[capability / 32].effective & (1u << (capability % 32))) != 0;
}

bool inGroup(gid_t group) {
    if (getegid() == group)
        return true;
    const int count = getgroups(0, nullptr);
    if (count <= 0)
        return false;
    std::vector<gid_t> groups(static_cast<std::size_t>(count));
    const int got = getgroups(count, groups.data());
    return got > 0 &&
           std::find(groups.begin(), groups.begin() + got, group) != groups.begin() + got;
}

// The permission check of the kernel, by the mode bits, for systems that
// cannot check a handle: root may write and search any folder.
int deniedByMode(const EntryFacts& facts, int wanted) {
    const uid_t user = geteuid();
    if (user == 0)
        return 0;
    const unsigned bits = facts.owner == user    ? facts.mode >> 6
                          : inGroup(facts.group) ? facts.mode >> 3
                                                 : facts.mode;
    return (bits & static_cast<unsigned>(wanted)) == static_cast<unsigned>(wanted) ? 0 : EACCES;
}

// Whether this user may access the open file as wanted (W_OK, X_OK), as the
// kernel decides: 0 or the error.
int accessDenied(int fd, const EntryFacts& facts, int wanted) {
    if (faccessat(fd, "", wanted, AT_EACCESS | AT_EMPTY_PATH) == 0)
        return 0;
    // Without faccessat2 (kernels before 5.8) a handle cannot be checked.
    if (errno == EINVAL || errno == ENOSYS)
        return deniedByMode(facts, wanted);
    return errno;
}

} // namespace

std::optional<QString> trashOverlap(const EntryFacts& item, int folder, int top,
                                    const QByteArray& itemPath, const QByteArray& name) {
    // The Trash folders themselves, and every folder that holds one.
    std::vector<FileIdentity> trashes, holders;

    // The home Trash as it is reached, or the folder it will be made in.
    const QByteArray home = homeTrashPath();
    if (const Fd trash(open(home.constData(), followedFolderFlags)); trash.valid()) {
        holders = foldersUpToRoot(trash.get());
        if (!holders.empty())
            trashes.push_back(holders.front());
    } else if (const Fd nearest = openNearestFolder(parentOf(home)); nearest.valid()) {
        holders = foldersUpToRoot(nearest.get());
    }

    // The Trash folders at the top of the item's volume, and the shared
    // .Trash that holds one of them.
    const QByteArray uid = userID();
    if (const Fd shared(openat(top, ".Trash", realFolderFlags)); shared.valid()) {
        if (const auto identity = identityOf(shared.get()))
            holders.push_back(*identity);
        if (const Fd own(openat(shared.get(), uid.constData(), realFolderFlags)); own.valid()) {
            if (const auto identity = identityOf(own.get()))
                trashes.push_back(*identity);
        }
    }
    if (const Fd own(openat(top, (".Trash-" + uid).constData(), realFolderFlags)); own.valid()) {
        if (const auto identity = identityOf(own.get()))
            trashes.push_back(*identity);
    }
    holders.insert(holders.end(), trashes.begin(), trashes.end());

    if (contains(holders, item.identity)) {
        return QStringLiteral("“%1” holds the Trash itself and can’t be moved to it.")
            .arg(shown(itemPath));
    }
    // Moving an item that already lies in a Trash would hide it, or every
    // item recorded there, from the tools that list the Trash.
    for (const FileIdentity& above : foldersUpToRoot(folder)) {
        if (contains(trashes, above))
            return QStringLiteral("“%1” is already in the Trash.").arg(shown(name));
    }
    return std::nullopt;
}

std::optional<QString> mountedInside(const EntryFacts& item, const QByteArray& itemPath) {
    if (!S_ISDIR(item.mode))
        return std::nullopt;
    const std::optional<int> mountID =
        item.place.mountID ? std::optional(static_cast<int>(*item.place.mountID)) : std::nullopt;
    const std::optional<QByteArray> point = mountInside(readMountInfo(), itemPath, mountID);
    if (!point)
        return std::nullopt;
    return QStringLiteral("“%1” holds the mounted volume “%2” and can’t be moved to the Trash.")
        .arg(shown(itemPath), shown(*point));
}

int renameDenied(int folder, const EntryFacts& folderFacts, const char* name,
                 const EntryFacts& item) {
    if (const int error = accessDenied(folder, folderFacts, W_OK | X_OK))
        return error;
    const uid_t user = geteuid();
    if ((folderFacts.mode & S_ISVTX) && item.owner != user && folderFacts.owner != user &&
        !hasCapability(CAP_FOWNER))
        return EPERM;
    // A folder that moves to another folder has its ".." rewritten, which
    // takes write permission on the folder itself.
    if (S_ISDIR(item.mode) &&
        faccessat(folder, name, W_OK, AT_EACCESS | AT_SYMLINK_NOFOLLOW) != 0 &&
        (errno == EACCES || errno == EPERM || errno == EROFS))
        return errno;
    return 0;
}

} // namespace Platform::Trash
