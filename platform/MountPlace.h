#pragma once

#include "core/NodeTypes.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace Platform {

// The mount that holds a file. Two places are on the same mount when both
// their devices and their mount IDs match: a rename never crosses either (a
// btrfs subvolume has a device of its own without being a mount). On kernels
// that do not report mount IDs (before 5.8) the devices alone are compared,
// which cannot tell bind mounts apart.
struct MountPlace {
    std::uint64_t device = 0;
    std::optional<std::uint64_t> mountID;

    bool sameMount(const MountPlace& other) const;
};

// What statx says about one entry, read without following a link.
struct EntryFacts {
    unsigned mode = 0;
    DiskCore::FileIdentity identity;
    std::uint32_t owner = 0;
    std::uint32_t group = 0;
    MountPlace place;
    // Whether the entry is the top of a mount (a bind-mounted file is one
    // too); none where the kernel cannot tell.
    std::optional<bool> mountRoot;
};

// The facts of the entry name in the open folder, or of the open file itself
// when name is empty. None with errno set when statx fails.
std::optional<EntryFacts> entryFacts(int folder, const char* name = "");

// Opens the top folder of the mount that holds the open folder by walking up
// through "..", never by path: an O_PATH descriptor the caller closes, or a
// negative error number.
int openTopOfMount(int folder);

// The identities of the open folder and of every folder above it, up to the
// root folder, found by walking up through "..", never by path (so across
// mounts, as a rename sees the tree). Stops early, with what it found so far,
// where a folder on the way cannot be read.
std::vector<DiskCore::FileIdentity> foldersUpToRoot(int folder);

} // namespace Platform
