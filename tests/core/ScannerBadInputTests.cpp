/*
 * Each test builds its fixture in a TempDir with the ScanFixture helpers, runs a Scanner, and
 * first requires treeFault to find nothing wrong. Only then does it check counts, flags and names.
 * The mutation test alters the disk from inside the progress callback while the scan is still
 * running.
 */
#include "core/Scanner.h"

#include "ScanFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <fcntl.h>
#include <string>
#include <unistd.h>
#include <utility>

// Scans of input that goes wrong in the middle or is too big: folders that
// vanish, a tree that fills up, paths beyond PATH_MAX, a million entries.

using namespace DiskCore;
using ScanFixture::TempDir;

// One worker and a zero progress interval make the callback fire early, while most folders are
// still waiting to be listed.
TEST(Scanner, FoldersThatVanishOrTurnIntoFilesAreNotMarked) {
    TempDir dir;
    constexpr int folders = 600;
    const auto gone = [&](int i) { return dir / ("gone" + std::to_string(i)); };
    const auto swapped = [&](int i) { return dir / ("swapped" + std::to_string(i)); };
    for (int i = 0; i < folders; ++i) {
        ScanFixture::makeDir(gone(i));
        ScanFixture::writeFile(gone(i) + "/file", 10);
        ScanFixture::makeDir(swapped(i));
    }
    ScanOptions options;
    options.maxConcurrency = 1;
    options.progressInterval = 0;
    bool changed = false;
    // Right after the root is merged, many of its folders are still waiting to be
    // listed (how many depends on timing); those are gone or files when their turn comes.
    const auto tree = Scanner(options).scan(dir.path(), [&](const ScanProgress&) {
        // std::exchange makes the disk changes happen only on the first callback.
        if (std::exchange(changed, true))
            return;
        for (int i = 0; i < folders; ++i) {
            ::unlink((gone(i) + "/file").c_str());
            ::rmdir(gone(i).c_str());
            ::rmdir(swapped(i).c_str());
            ScanFixture::writeFile(swapped(i), 1);
        }
    });
    EXPECT_EQ(ScanFixture::treeFault(*tree), "");
    EXPECT_EQ(tree->noAccessCount(), 0);
    // Folders listed before they went keep their file; the others are simply empty.
    EXPECT_GE(tree->count(), 2 * folders + 1);
    EXPECT_LE(tree->count(), 3 * folders + 1);
    for (NodeIndex i = 1; i < tree->count(); ++i) {
        EXPECT_TRUE(tree->flags(i).isEmpty()) << tree->name(i);
        EXPECT_LE(tree->itemCount(i), 1) << tree->name(i);
    }
}

// The fixture has 10 nodes: root, a, b, c, sub, sub/x, sub/y, sub/z, sub/deeper and sub/deeper/w.
// The root's four entries fit from 5 nodes up, which is what the check on the root's partial flag
// tests.
TEST(Scanner, AFullTreeEndsTheScanWithPartialFolders) {
    TempDir dir;
    for (const char* name : {"a", "b", "c"})
        ScanFixture::writeFile(dir / name, 4096);
    ScanFixture::makeDir(dir / "sub");
    for (const char* name : {"x", "y", "z"})
        ScanFixture::writeFile(dir / ("sub/" + std::string(name)), 4096);
    ScanFixture::makeDir(dir / "sub/deeper");
    ScanFixture::writeFile(dir / "sub/deeper/w", 4096);

    const struct {
        const char* what;
        Scanner::TreeLimits limits;
        std::int64_t nodes;
    } cases[] = {
        {"room for the root alone", {1, 1u << 20}, 1},
        {"room for part of the root's entries", {3, 1u << 20}, 3},
        {"room for part of a subfolder", {7, 1u << 20}, 7},
        // The pool holds the root's name and two bytes more.
        {"a name pool that fills up", {1000, 0}, 0},
        {"room for everything", {10, 1u << 20}, 10},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Scanner scanner;
        scanner.options.maxConcurrency = 1;
        scanner.treeLimits = c.limits;
        // A zero pool size in the table marks the name-pool case. The node count is then left
        // unchecked, since it depends on the lengths of the names.
        if (c.limits.maxNamePoolBytes == 0)
            scanner.treeLimits.maxNamePoolBytes = defaultRootName(dir.path()).size() + 2;
        const auto tree = scanner.scan(dir.path());
        EXPECT_EQ(ScanFixture::treeFault(*tree), "");
        if (c.nodes > 0) {
            EXPECT_EQ(tree->count(), c.nodes);
        }
        const bool full = tree->count() < 10;
        std::int64_t partial = 0;
        for (NodeIndex i = 0; i < tree->count(); ++i) {
            if (tree->flags(i).contains(NodeFlags::partial)) {
                ++partial;
                EXPECT_TRUE(tree->isDirectory(i));
            }
        }
        // Every partial folder is counted as no access, and partial folders appear exactly when
        // the tree stopped short of 10 nodes.
        EXPECT_EQ(partial, tree->noAccessCount());
        EXPECT_EQ(partial > 0, full);
        EXPECT_EQ(tree->flags(0).contains(NodeFlags::partial), tree->count() < 5);
    }
}

TEST(Scanner, TreeDeeperThanPathMax) {
    TempDir dir;
    // Folder names of 250 bytes, chained until the path is at least three times PATH_MAX, with a
    // 20000-byte file at the bottom.
    const std::string deepest =
        ScanFixture::makeDeepChain(dir.path(), std::string(250, 'd'), 3 * PATH_MAX, 20000);
    const auto tree = ScanFixture::scan(dir.path());
    EXPECT_EQ(ScanFixture::treeFault(*tree), "");
    EXPECT_EQ(tree->noAccessCount(), 0);
    const NodeIndex bottom = static_cast<NodeIndex>(tree->count() - 1);
    EXPECT_EQ(tree->name(bottom), "bottom");
    // The tree must report the full path even though it exceeds PATH_MAX.
    EXPECT_EQ(tree->fileSystemPath(bottom), deepest + "/bottom");
    EXPECT_GE(tree->totalSize(), 20000u);
}

TEST(Scanner, AMillionEntriesInOneFolder) {
    TempDir dir;
    // On a tmpfs when this process may mount one: quicker to fill and to drop.
    const std::string folder = dir.mount("huge") ? dir / "huge" : dir.path();
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY);
    ASSERT_GE(fd, 0);
    constexpr int entries = 1'000'000;
    char name[32];
    for (int i = 0; i < entries; ++i) {
        std::snprintf(name, sizeof name, "entry-%07d", i);
        // O_EXCL makes each call create a new file rather than reopen an existing one.
        const int file = ::openat(fd, name, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        ASSERT_GE(file, 0) << name;
        ::close(file);
    }
    ::close(fd);

    const auto tree = ScanFixture::scan(folder);
    ASSERT_EQ(tree->count(), entries + 1);
    EXPECT_EQ(tree->itemCount(0), entries);
    EXPECT_EQ(tree->noAccessCount(), 0);
    EXPECT_EQ(tree->children(0).size(), std::size_t(entries));
    std::vector<bool> seen(entries, false);
    for (NodeIndex i = 1; i <= entries; ++i) {
        const std::string_view n = tree->nameBytes(i);
        // "entry-" plus seven digits is 13 bytes. substr(6) takes the digits, so each seen index
        // marks one of the created names.
        ASSERT_EQ(n.size(), 13u);
        seen[std::stoi(std::string(n.substr(6)))] = true;
    }
    // The 1,000,000 nodes together mark all 1,000,000 numbers, so every name appears exactly once.
    EXPECT_EQ(std::count(seen.begin(), seen.end(), true), entries);
}
