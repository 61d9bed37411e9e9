/*
 * Tests for DirListing, which reads one directory into packed entries plus a shared name buffer,
 * using a BufferPool for the raw read buffer. Temporary trees from ScanFixture are listed and
 * compared with lstat: kind, link count, inode, folded device, allocated bytes and attribute
 * flags. Other tests cover error codes with empty results, permission-limited folders read without
 * privileges, and names of arbitrary bytes parsed from a raw getdents64 buffer. They also cover
 * entries that vanish before their metadata is read, paths beyond PATH_MAX, device folding and
 * buffer reuse.
 */
#include "core/DirListing.h"

#include "ScanFixture.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <set>
#include <sstream>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/sysmacros.h>
#include <unistd.h>

using namespace DiskCore;
using ScanFixture::TempDir;

namespace {

// Keys entries by their name bytes, so tests look them up regardless of the order the directory
// returned them in.
std::map<std::string, DirListing::Entry> byName(const DirListing& listing) {
    std::map<std::string, DirListing::Entry> entries;
    for (const DirListing::Entry& entry : listing.entries)
        entries[std::string(listing.name(entry))] = entry;
    return entries;
}

// Each call uses its own pool, so these tests do not depend on buffer reuse.
DirListing readFolder(const std::string& path) {
    BufferPool pool;
    return DirListing::read(path, pool);
}

} // namespace

TEST(DirListing, ListsEveryKindWithItsMetadata) {
    TempDir dir;
    ScanFixture::writeFile(dir / "data", 10000);
    // The hard link raises the link count of both names to 2.
    ScanFixture::makeHardLink(dir / "data", dir / "data2");
    ScanFixture::makeDir(dir / "sub");
    ScanFixture::makeSymlink("data", dir / "link");
    ScanFixture::makeFifo(dir / "pipe");

    const DirListing listing = readFolder(dir.path());
    EXPECT_EQ(listing.error, 0);
    const auto entries = byName(listing);
    ASSERT_EQ(entries.size(), 5u) << "no \".\" or \"..\", nothing missing";

    const struct {
        const char* name;
        NodeKind kind;
        std::uint32_t linkCount;
    } cases[] = {{"data", NodeKind::file, 2},
                 {"data2", NodeKind::file, 2},
                 {"sub", NodeKind::directory, 1},
                 {"link", NodeKind::symlink, 1},
                 {"pipe", NodeKind::other, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const DirListing::Entry& entry = entries.at(c.name);
        struct stat info;
        ASSERT_EQ(::lstat((dir / c.name).c_str(), &info), 0);
        EXPECT_EQ(entry.kind, c.kind);
        EXPECT_EQ(entry.linkCount, c.linkCount);
        EXPECT_EQ(entry.inode, info.st_ino);
        // The expected device is folded from lstat's major and minor with the same function the
        // listing is checked against.
        EXPECT_EQ(entry.device, foldDevice(major(info.st_dev), minor(info.st_dev)));
        EXPECT_EQ(entry.bsdFlags, 0u);
        EXPECT_FALSE(entry.mountRoot);
        // A folder has no allocated size of its own, like on the bulk reads this mirrors.
        const std::uint64_t expected =
            c.kind == NodeKind::directory ? 0 : std::uint64_t(info.st_blocks) * 512;
        EXPECT_EQ(entry.allocSize, expected);
    }
    // Allocated size is st_blocks times 512 bytes, so 10000 written bytes need at least that much.
    EXPECT_GE(entries.at("data").allocSize, 10000u);
}

TEST(DirListing, FailuresGiveAnEmptyListingWithTheErrorNumber) {
    TempDir dir;
    ScanFixture::makeDir(dir / "empty");
    ScanFixture::makeDir(dir / "target");
    ScanFixture::writeFile(dir / "target/file", 1);
    ScanFixture::writeFile(dir / "file", 1);
    ScanFixture::makeSymlink("target", dir / "link-to-folder");

    const struct {
        const char* name;
        int error;
    } cases[] = {{"empty", 0},
                 {"missing", ENOENT},
                 {"file", ENOTDIR},
                 // The last component is never followed.
                 {"link-to-folder", ENOTDIR}};
    // Each failure must leave both entries and names empty and put the errno value in error; the
    // empty folder succeeds with error 0.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const DirListing listing = readFolder(dir / c.name);
        EXPECT_EQ(listing.error, c.error);
        EXPECT_TRUE(listing.entries.empty());
        EXPECT_TRUE(listing.names.empty());
    }
}

TEST(DirListing, UnreadableFolders) {
    TempDir dir;
    ScanFixture::makeDir(dir / "locked", 0755);
    ScanFixture::writeFile(dir / "locked/secret", 100);
    ::chmod((dir / "locked").c_str(), 0);
    // Names can be read but not looked up: entries with the listed kind, no sizes.
    ScanFixture::makeDir(dir / "names-only", 0755);
    ScanFixture::writeFile(dir / "names-only/file", 5000);
    ScanFixture::makeDir(dir / "names-only/folder");
    ::chmod((dir / "names-only").c_str(), 0444);

    // locked has mode 0, so it yields EACCES and no entries. names-only has mode 0444, so entries
    // keep their listed kind with size 0 and link count 1, yet error is still EACCES. The reads go
    // through runUnprivileged because permissions may not stop a privileged process.
    const auto answer = ScanFixture::runUnprivileged([&] {
        std::ostringstream out;
        const DirListing locked = readFolder(dir / "locked");
        out << "locked " << locked.error << " " << locked.entries.size() << "\n";
        const DirListing namesOnly = readFolder(dir / "names-only");
        out << "names-only " << namesOnly.error;
        // byName orders the output by name, so the expected string is fixed.
        for (const auto& [name, entry] : byName(namesOnly))
            out << " " << name << ":" << int(entry.kind) << ":" << entry.allocSize << ":"
                << entry.linkCount;
        return out.str();
    });
    if (!answer)
        GTEST_SKIP() << "could not drop privileges to test permissions";
    EXPECT_EQ(*answer, "locked " + std::to_string(EACCES) + " 0\n" + "names-only " +
                           std::to_string(EACCES) + " file:0:0:1 folder:1:0:1");
}

TEST(DirListing, NamesKeepTheirBytes) {
    TempDir dir;
    // The names include bytes that are not UTF-8, a line feed, a leading dot and a 255-byte name.
    std::set<std::string> names = {"plain",   "\xff\xfe-not-utf8",   "line\nfeed",
                                   ".dotted", std::string(255, 'n'), "caf\xc3\xa9"};
    // Every length around the records' padding to eight bytes.
    for (std::size_t length = 1; length <= 24; ++length)
        names.insert(std::string(length, 'a'));
    for (const std::string& name : names)
        ScanFixture::writeFile(dir / name, 1);

    // A buffer full of other bytes: the padding after a name's NUL is not zeroed.
    const int fd = DirListing::openDirectory(dir.path());
    ASSERT_GE(fd, 0);
    BufferPool pool;
    const BufferPool::Lease buffer(pool);
    std::memset(buffer.data(), 'x', BufferPool::bufferSize);
    // One getdents64 call must return every name here, since the check below expects all of them
    // from this one n-byte chunk.
    const long n = ::syscall(SYS_getdents64, fd, buffer.data(), BufferPool::bufferSize);
    ASSERT_GT(n, 0);
    DirListing listing;
    listing.appendEntries(fd, buffer.data(), static_cast<std::size_t>(n));
    ::close(fd);

    EXPECT_EQ(listing.error, 0);
    std::set<std::string> listed;
    std::size_t nameBytes = 0;
    for (const DirListing::Entry& entry : listing.entries) {
        EXPECT_EQ(entry.nameOffset, nameBytes) << "names are packed back to back";
        nameBytes += entry.nameLength;
        listed.insert(std::string(listing.name(entry)));
    }
    EXPECT_EQ(listed, names);
    EXPECT_EQ(listing.names.size(), nameBytes);
    // The normal read path must list the same number of names.
    EXPECT_EQ(byName(readFolder(dir.path())).size(), names.size());
}

TEST(DirListing, EntryThatVanishedBeforeItsMetadataIsSkipped) {
    TempDir dir;
    for (const char* name : {"stays", "goes", "also-stays"})
        ScanFixture::writeFile(dir / name, 10);
    const int fd = DirListing::openDirectory(dir.path());
    ASSERT_GE(fd, 0);
    BufferPool pool;
    const BufferPool::Lease buffer(pool);
    const long n = ::syscall(SYS_getdents64, fd, buffer.data(), BufferPool::bufferSize);
    ASSERT_GT(n, 0);
    // Gone between the bulk read and the per-entry metadata.
    ASSERT_EQ(::unlink((dir / "goes").c_str()), 0);

    DirListing listing;
    listing.appendEntries(fd, buffer.data(), static_cast<std::size_t>(n));
    ::close(fd);
    EXPECT_EQ(listing.error, 0);
    std::set<std::string> listed;
    for (const DirListing::Entry& entry : listing.entries)
        listed.insert(std::string(listing.name(entry)));
    EXPECT_EQ(listed, (std::set<std::string>{"stays", "also-stays"}));
}

TEST(DirListing, FileAttributesBecomeBsdFlags) {
    TempDir dir;
    // Skips where attributes cannot be set. Otherwise each attribute must map to its BsdFlags bit,
    // and a plain file to 0.
    if (!ScanFixture::makeAttributedFiles(dir.path()))
        GTEST_SKIP() << "this file system or process cannot set file attributes";
    const auto entries = byName(readFolder(dir.path()));
    const std::pair<const char*, std::uint32_t> cases[] = {
        {"plain", 0},
        {"immutable", BsdFlags::userImmutable},
        {"append-only", BsdFlags::systemNoUnlink},
        {".both", BsdFlags::userImmutable | BsdFlags::systemNoUnlink}};
    for (const auto& [name, flags] : cases)
        EXPECT_EQ(entries.at(name).bsdFlags, flags) << name;
}

TEST(DirListing, SparseFileCountsAllocatedBytes) {
    TempDir dir;
    // The apparent size is 64 << 20 bytes, but allocSize must follow the allocated bytes, which
    // stay under 1 << 20.
    ScanFixture::writeSparseFile(dir / "sparse", 64 << 20);
    const DirListing listing = readFolder(dir.path());
    ASSERT_EQ(listing.entries.size(), 1u);
    EXPECT_EQ(listing.entries[0].allocSize, ScanFixture::allocatedBytes(dir / "sparse"));
    EXPECT_LT(listing.entries[0].allocSize, 1u << 20);
}

TEST(DirListing, PathsBeyondPathMaxAreOpened) {
    TempDir dir;
    const std::string deepest =
        ScanFixture::makeDeepChain(dir.path(), std::string(200, 'd'), PATH_MAX + 1000, 3000);
    // The chain's path is longer than PATH_MAX, yet the listing still opens it and finds its one
    // entry.
    ASSERT_GT(deepest.size(), std::size_t(PATH_MAX));
    const DirListing listing = readFolder(deepest);
    EXPECT_EQ(listing.error, 0);
    ASSERT_EQ(listing.entries.size(), 1u);
    EXPECT_EQ(listing.name(listing.entries[0]), "bottom");
    EXPECT_GE(listing.entries[0].allocSize, 3000u);
    // A symbolic link as the last component is still refused at any length.
    const int fd = DirListing::openDirectory(deepest);
    ASSERT_GE(fd, 0);
    // A link to "." inside the deep folder: even at this length, a final symlink gives ENOTDIR and
    // a missing name gives ENOENT.
    ASSERT_EQ(::symlinkat(".", fd, "link"), 0);
    ::close(fd);
    EXPECT_EQ(readFolder(deepest + "/link").error, ENOTDIR);
    EXPECT_EQ(readFolder(deepest + "/absent").error, ENOENT);
}

TEST(DirListing, DeviceFoldKeepsDevicesApart) {
    const struct {
        std::uint32_t major, minor;
        std::int32_t folded;
    } cases[] = {
        {0, 0, 0},
        {8, 1, 0x801},        // sda1
        {259, 3, 0x10303},    // nvme0n1p3
        {0, 0x100, 0x100000}, // anonymous devices above 255
        {1, 0, 0x100},        // differs from the one above
        {0xfff, 0xfffff, std::int32_t(0xffffffffu)},
    };
    std::set<std::int32_t> distinct;
    // Each case must fold to its listed value, and the set of folded values must have one member
    // per case, so no two of these devices share a number.
    for (const auto& c : cases) {
        EXPECT_EQ(foldDevice(c.major, c.minor), c.folded) << c.major << ":" << c.minor;
        distinct.insert(foldDevice(c.major, c.minor));
    }
    EXPECT_EQ(distinct.size(), std::size(cases));
}

TEST(BufferPool, KeepsOneBufferPerListingThatRanAtOnce) {
    TempDir dir;
    ScanFixture::writeFile(dir / "file", 1);
    // The pool starts empty and allocates only when take finds no free buffer; buffers given back
    // stay for reuse.
    BufferPool pool;
    EXPECT_EQ(pool.freeCount(), 0u);
    std::byte* first = pool.take();
    std::byte* second = pool.take(); // two listings at once
    EXPECT_NE(first, second);
    pool.giveBack(first);
    pool.giveBack(second);
    EXPECT_EQ(pool.freeCount(), 2u);

    // Later listings reuse them, the last one given back first.
    EXPECT_EQ(DirListing::read(dir.path(), pool).entries.size(), 1u);
    EXPECT_EQ(DirListing::read(dir / "missing", pool).error, ENOENT);
    EXPECT_EQ(pool.freeCount(), 2u);
    {
        // Free buffers are reused last-in, first-out: second was given back last, so it is handed
        // out first, and the lease returns it when destroyed.
        const BufferPool::Lease lease(pool);
        EXPECT_EQ(lease.data(), second);
        EXPECT_EQ(pool.freeCount(), 1u);
    }
    EXPECT_EQ(pool.freeCount(), 2u);
}
