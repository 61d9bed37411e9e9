#include "core/DirListing.h"

#include <algorithm>
#include <bit>
#include <cerrno>
#include <climits>
#include <cstddef>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace DiskCore {

namespace {

// Closes a descriptor on every path out of a listing.
struct FdCloser {
    int fd;
    ~FdCloser() {
        if (fd >= 0)
            ::close(fd);
    }
};

// The kind getdents64 reports, read through the same rule as a file mode.
NodeKind kindFromDirentType(unsigned char type) {
    return nodeKindFromMode(DTTOIF(type));
}

std::uint32_t bsdFlagsFromAttributes(std::uint64_t attributes) {
    std::uint32_t flags = 0;
    if (attributes & STATX_ATTR_IMMUTABLE)
        flags |= BsdFlags::userImmutable;
    if (attributes & STATX_ATTR_APPEND)
        flags |= BsdFlags::systemNoUnlink;
    return flags;
}

constexpr std::size_t nameStart = offsetof(struct dirent64, d_name);

// The length of a record's name. The kernel pads a record to a multiple of
// eight bytes after the name's terminating NUL, so the NUL lies in its last
// eight bytes (which begin before the name in the shortest records); what
// follows the NUL is not necessarily zero.
std::size_t nameLength(const std::byte* record, std::size_t recordLength) {
    if (std::endian::native == std::endian::little && recordLength >= 24 && recordLength % 8 == 0) {
        const std::size_t window = recordLength - 8;
        std::uint64_t word;
        std::memcpy(&word, record + window, sizeof word);
        if (window < nameStart) // the bytes before the name count as not NUL
            word |= (std::uint64_t{1} << 8 * (nameStart - window)) - 1;
        // Bit 7 of each byte that is zero (the lowest such bit marks the first zero byte).
        const std::uint64_t zeros = (word - 0x0101010101010101ull) & ~word & 0x8080808080808080ull;
        const bool nulBefore = window > nameStart && record[window - 1] == std::byte{0};
        if (zeros != 0 && !nulBefore)
            return window + static_cast<std::size_t>(std::countr_zero(zeros)) / 8 - nameStart;
    }
    // Padded otherwise: search the whole record.
    return ::strnlen(reinterpret_cast<const char*>(record + nameStart), recordLength - nameStart);
}

} // namespace

NodeKind nodeKindFromMode(unsigned mode) {
    switch (mode & S_IFMT) {
    case S_IFREG:
        return NodeKind::file;
    case S_IFDIR:
        return NodeKind::directory;
    case S_IFLNK:
        return NodeKind::symlink;
    default:
        return NodeKind::other;
    }
}

int DirListing::openDirectory(std::string_view path) {
    if (path.size() < PATH_MAX) {
        char terminated[PATH_MAX];
        std::memcpy(terminated, path.data(), path.size());
        terminated[path.size()] = '\0';
        const int fd = ::open(terminated, openFlags);
        return fd >= 0 ? fd : -errno;
    }
    // Too long for one call: walk it in runs of components shorter than PATH_MAX, cut at
    // slashes. Inner runs resolve like the inner components of one path.
    FdCloser base{-1};
    std::string_view rest = path;
    while (rest.size() >= PATH_MAX) {
        const std::size_t cut = rest.rfind('/', PATH_MAX - 1);
        if (cut == std::string_view::npos)
            return -ENAMETOOLONG;
        const std::string prefix(cut == 0 ? std::string_view("/") : rest.substr(0, cut));
        const int next = ::openat(base.fd >= 0 ? base.fd : AT_FDCWD, prefix.c_str(),
                                  O_PATH | O_DIRECTORY | O_CLOEXEC);
        if (next < 0)
            return -errno;
        if (base.fd >= 0)
            ::close(base.fd);
        base.fd = next;
        rest = rest.substr(cut + 1);
        while (!rest.empty() && rest.front() == '/')
            rest.remove_prefix(1);
    }
    const std::string last(rest.empty() ? std::string_view(".") : rest);
    const int fd = ::openat(base.fd >= 0 ? base.fd : AT_FDCWD, last.c_str(), openFlags);
    return fd >= 0 ? fd : -errno;
}

DirListing DirListing::read(std::string_view path, BufferPool& pool, const std::stop_token& stop) {
    return read(path, pool, stop, DirListing());
}

DirListing DirListing::read(std::string_view path, BufferPool& pool, const std::stop_token& stop,
                            DirListing listing) {
    listing.names.clear();
    listing.entries.clear();
    listing.error = 0;
    const FdCloser folder{openDirectory(path)};
    if (folder.fd < 0) {
        listing.error = -folder.fd;
        return listing;
    }
    const BufferPool::Lease buffer(pool);
    for (;;) {
        if (stop.stop_requested()) {
            if (listing.error == 0)
                listing.error = ECANCELED;
            break;
        }
        const long n = ::syscall(SYS_getdents64, folder.fd, buffer.data(), BufferPool::bufferSize);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            if (listing.error == 0)
                listing.error = errno;
            break;
        }
        if (n == 0)
            break;
        listing.appendEntries(folder.fd, buffer.data(), static_cast<std::size_t>(n));
    }
    return listing;
}

void DirListing::reserveFor(const std::byte* buffer, std::size_t byteCount) {
    std::size_t records = 0;
    std::size_t nameBytes = 0;
    unsigned short recordLength;
    for (std::size_t offset = 0; offset + nameStart <= byteCount; offset += recordLength) {
        std::memcpy(&recordLength, buffer + offset + offsetof(struct dirent64, d_reclen),
                    sizeof recordLength);
        if (recordLength <= nameStart || offset + recordLength > byteCount)
            break;
        ++records;
        nameBytes += recordLength - nameStart - 1;
    }
    // Geometric growth still, for folders read in several calls.
    if (entries.size() + records > entries.capacity())
        entries.reserve(std::max(entries.size() + records, 2 * entries.capacity()));
    if (names.size() + nameBytes > names.capacity())
        names.reserve(std::max(names.size() + nameBytes, 2 * names.capacity()));
}

void DirListing::appendEntries(int dirFd, const std::byte* buffer, std::size_t byteCount) {
    reserveFor(buffer, byteCount);
    std::optional<std::int32_t> folderDevice;
    std::size_t offset = 0;
    while (offset + offsetof(struct dirent64, d_name) <= byteCount) {
        const std::byte* record = buffer + offset;
        std::uint64_t recordInode;
        unsigned short recordLength;
        unsigned char recordType;
        std::memcpy(&recordInode, record + offsetof(struct dirent64, d_ino), sizeof recordInode);
        std::memcpy(&recordLength, record + offsetof(struct dirent64, d_reclen),
                    sizeof recordLength);
        std::memcpy(&recordType, record + offsetof(struct dirent64, d_type), sizeof recordType);
        if (recordLength <= nameStart || offset + recordLength > byteCount)
            break;
        offset += recordLength;

        const char* name =
            reinterpret_cast<const char*>(record + offsetof(struct dirent64, d_name));
        const std::size_t nameSize = nameLength(record, recordLength);
        if ((nameSize == 1 && name[0] == '.') ||
            (nameSize == 2 && name[0] == '.' && name[1] == '.'))
            continue;

        Entry entry;
        struct statx info;
        if (::statx(dirFd, name, statFlags, statMask, &info) == 0) {
            entry.kind = (info.stx_mask & STATX_TYPE) ? nodeKindFromMode(info.stx_mode)
                                                      : kindFromDirentType(recordType);
            entry.device = foldDevice(info.stx_dev_major, info.stx_dev_minor);
            entry.inode = (info.stx_mask & STATX_INO) ? info.stx_ino : recordInode;
            const std::uint64_t attributes = info.stx_attributes & info.stx_attributes_mask;
            entry.bsdFlags = bsdFlagsFromAttributes(attributes);
            entry.mountRoot = (attributes & STATX_ATTR_MOUNT_ROOT) != 0;
            // Like the bulk attribute reads this layer mirrors, a folder has
            // no file attributes: link count 1 and no allocated size.
            if (entry.kind != NodeKind::directory) {
                if (info.stx_mask & STATX_NLINK)
                    entry.linkCount = info.stx_nlink;
                if (info.stx_mask & STATX_BLOCKS)
                    entry.allocSize = info.stx_blocks * 512;
            }
        } else if (errno == ENOENT) {
            continue; // removed since the folder was read
        } else {
            if (error == 0)
                error = errno;
            if (!folderDevice) {
                struct stat folder;
                folderDevice = ::fstat(dirFd, &folder) == 0
                                   ? foldDevice(major(folder.st_dev), minor(folder.st_dev))
                                   : 0;
            }
            entry.kind = kindFromDirentType(recordType);
            entry.device = *folderDevice;
            entry.inode = recordInode;
        }

        const std::size_t length = std::min<std::size_t>(nameSize, 65535);
        if (names.size() + length > UINT32_MAX) {
            if (error == 0)
                error = EOVERFLOW;
            return;
        }
        entry.nameOffset = static_cast<std::uint32_t>(names.size());
        entry.nameLength = static_cast<std::uint16_t>(length);
        names.append(name, length);
        entries.push_back(entry);
    }
}

} // namespace DiskCore
