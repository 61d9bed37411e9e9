#pragma once

#include "core/BufferPool.h"
#include "core/NodeTypes.h"

#include <cstddef>
#include <cstdint>
#include <fcntl.h>
#include <stop_token>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <vector>

namespace DiskCore {

// BSD file flags that the listing derives from Linux file attributes.
namespace BsdFlags {
inline constexpr std::uint32_t userImmutable = 0x2;       // UF_IMMUTABLE
inline constexpr std::uint32_t userHidden = 0x8000;       // UF_HIDDEN (never set on Linux)
inline constexpr std::uint32_t systemNoUnlink = 0x100000; // SF_NOUNLINK
// UF_IMMUTABLE, SF_IMMUTABLE (0x20000) and SF_RESTRICTED (0x80000)
inline constexpr std::uint32_t anyProtected = 0xa0002;
} // namespace BsdFlags

// Folds a device number into 32 bits the way the kernel encodes a dev_t for
// old 32-bit interfaces: minor bits 0-7 stay in bits 0-7, the major goes to
// bits 8-19 and minor bits 8-19 go to bits 20-31. Every device with a major
// below 4096 and a minor below 2^20 (all that Linux hands out) keeps its own
// value, so different devices stay different.
constexpr std::int32_t foldDevice(std::uint32_t major, std::uint32_t minor) {
    const std::uint32_t folded =
        (minor & 0xffu) | ((major & 0xfffu) << 8) | ((minor & ~0xffu) << 12);
    return static_cast<std::int32_t>(folded);
}

// The kind of a file from its mode bits (S_IFMT).
NodeKind nodeKindFromMode(unsigned mode);

// One folder's entries, read in bulk: compact records plus one byte buffer
// holding all names back to back.
struct DirListing {
    struct Entry {
        std::uint32_t nameOffset = 0;
        std::uint16_t nameLength = 0;
        NodeKind kind = NodeKind::other;
        // The entry is the root of a mount (a bind mount shares its device).
        bool mountRoot = false;
        std::int32_t device = 0;
        std::uint64_t inode = 0;
        std::uint32_t bsdFlags = 0;
        std::uint32_t linkCount = 1;
        std::uint64_t allocSize = 0;
    };

    // How a folder is opened (read-only, no symbolic link in the last
    // component, closed on exec) and how each entry's metadata is read.
    static constexpr int openFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
    static constexpr int statFlags = AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT | AT_STATX_DONT_SYNC;
    static constexpr unsigned statMask = STATX_TYPE | STATX_INO | STATX_NLINK | STATX_BLOCKS;

    std::string names;
    std::vector<Entry> entries;
    // The first failure: the one that ended the listing, or a metadata read
    // that failed for one entry. 0 when none.
    std::int32_t error = 0;

    std::string_view name(const Entry& entry) const {
        return std::string_view(names).substr(entry.nameOffset, entry.nameLength);
    }

    // Lists the folder at path without following a symbolic link in its last
    // component. Never throws for a file system failure: it is recorded in
    // error, and the entries read before it stay. A stop request ends the
    // listing early with ECANCELED.
    static DirListing read(std::string_view path, BufferPool& pool,
                           const std::stop_token& stop = {});
    // The same, filling the storage of an earlier listing (its contents are dropped).
    static DirListing read(std::string_view path, BufferPool& pool, const std::stop_token& stop,
                           DirListing reuse);

    // Reads the metadata of the raw directory records in buffer (as the
    // getdents64 call filled it) relative to the open folder dirFd and
    // appends an entry for each, skipping "." and "..". An entry that
    // vanished since it was listed is skipped; an entry whose metadata
    // cannot be read otherwise keeps the kind the record gives, size 0 and
    // link count 1, and its error is recorded.
    void appendEntries(int dirFd, const std::byte* buffer, std::size_t byteCount);

    // Makes room for the entries of the raw directory records in buffer, so
    // that appending them allocates once.
    void reserveFor(const std::byte* buffer, std::size_t byteCount);

    // Opens a folder for listing (read-only, no symbolic link in the last
    // component, closed on exec). Paths of PATH_MAX bytes or more are opened
    // a few components at a time. Answers the descriptor or -errno.
    static int openDirectory(std::string_view path);
};

} // namespace DiskCore
