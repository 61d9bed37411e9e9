#include "platform/MountPlace.h"

#include "platform/Fd.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

namespace Platform {
namespace {

// A folder deeper than this below the top of its mount is taken for a loop.
constexpr int maxDepth = 4096;

// ".." is a folder, never a link; the flags open a handle on it.
constexpr int parentFlags = O_PATH | O_DIRECTORY | O_CLOEXEC;

} // namespace

bool MountPlace::sameMount(const MountPlace& other) const {
    if (device != other.device)
        return false;
    return !mountID || !other.mountID || *mountID == *other.mountID;
}

std::optional<EntryFacts> entryFacts(int folder, const char* name) {
    const int flags = AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT | (*name ? 0 : AT_EMPTY_PATH);
    struct statx info {};
    if (statx(folder, name, flags,
              STATX_TYPE | STATX_MODE | STATX_INO | STATX_UID | STATX_GID | STATX_MNT_ID,
              &info) != 0)
        return std::nullopt;
    EntryFacts facts;
    facts.mode = info.stx_mode;
    facts.owner = info.stx_uid;
    facts.group = info.stx_gid;
    const std::uint64_t device = makedev(info.stx_dev_major, info.stx_dev_minor);
    facts.identity = {device, info.stx_ino};
    facts.place.device = device;
    if (info.stx_mask & STATX_MNT_ID)
        facts.place.mountID = info.stx_mnt_id;
    if (info.stx_attributes_mask & STATX_ATTR_MOUNT_ROOT)
        facts.mountRoot = (info.stx_attributes & STATX_ATTR_MOUNT_ROOT) != 0;
    return facts;
}

int openTopOfMount(int folder) {
    Fd current(openat(folder, ".", parentFlags));
    if (!current.valid())
        return -errno;
    std::optional<EntryFacts> facts = entryFacts(current.get());
    for (int depth = 0; facts && depth < maxDepth; ++depth) {
        if (facts->mountRoot.value_or(false))
            return current.release();
        Fd up(openat(current.get(), "..", parentFlags));
        if (!up.valid())
            return -errno;
        std::optional<EntryFacts> upFacts = entryFacts(up.get());
        if (!upFacts)
            return -errno;
        // The root folder is its own parent; a parent on another mount means
        // this folder is the top of its own.
        if (upFacts->identity == facts->identity || !upFacts->place.sameMount(facts->place))
            return current.release();
        current = std::move(up);
        facts = upFacts;
    }
    return facts ? -ELOOP : -errno;
}

std::vector<DiskCore::FileIdentity> foldersUpToRoot(int folder) {
    std::vector<DiskCore::FileIdentity> chain;
    Fd current(openat(folder, ".", parentFlags));
    for (int depth = 0; current.valid() && depth < maxDepth; ++depth) {
        const std::optional<EntryFacts> facts = entryFacts(current.get());
        if (!facts || (!chain.empty() && chain.back() == facts->identity))
            break; // the root folder is its own parent
        chain.push_back(facts->identity);
        current.reset(openat(current.get(), "..", parentFlags));
    }
    return chain;
}

} // namespace Platform
