/*
 * Runs Scanner end to end against real temporary folders. Each test builds a tree on disk with the
 * ScanFixture helpers, scans it with chosen ScanOptions, and checks the resulting FileTree node by
 * node or against a separate walk of the disk. The cases cover rejected roots and the fields of
 * their ScanError, symbolic-link roots that resolve to canonical paths, several concurrency
 * levels, listing order, the synthetic hidden-space node, progress callbacks, cancellation through
 * a stop token, permission failures, file attributes and mount points. Tests that need privileges
 * or attribute support skip themselves when the fixture cannot set them up.
 */
#include "core/Scanner.h"

#include "ScanFixture.h"
#include "tests/support/Waiting.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <sstream>
#include <thread>
#include <unistd.h>

using namespace DiskCore;
using ScanFixture::TempDir;

namespace {

// A bit of everything: nested folders, dot names, hard links in different
// folders, symbolic-link loops, a sparse file, a fifo and awkward names.
void buildMixedTree(const TempDir& dir) {
    using namespace ScanFixture;
    makeDir(dir / "docs");
    makeDir(dir / "docs/drafts");
    makeDir(dir / "docs/drafts/old");
    makeDir(dir / ".cache");
    makeDir(dir / "empty");
    writeFile(dir / "docs/report.txt", 12000);
    writeFile(dir / "docs/drafts/v1.txt", 3000);
    writeFile(dir / "docs/drafts/old/v0.txt", 100);
    writeFile(dir / ".cache/blob", 50000);
    writeFile(dir / ".hidden-file", 10);
    // The file is 1 << 20 bytes (1 MiB), so the hard-link check can tell the one sized copy, at
    // least that large, from the duplicates, which hold zero.
    writeFile(dir / "shared", 1 << 20);
    makeHardLink(dir / "shared", dir / "docs/shared-again");
    makeHardLink(dir / "shared", dir / ".cache/shared-third");
    // loop points at its own folder, ping and pong point at each other, and docs/up points at the
    // parent, so a scanner that followed links would revisit folders without end.
    makeSymlink(".", dir / "loop");
    makeSymlink("ping", dir / "pong");
    makeSymlink("pong", dir / "ping");
    makeSymlink("..", dir / "docs/up");
    // The sparse file has 256 MiB of apparent size, but the concurrency test expects its own size
    // to stay under 1 MiB, so size must come from allocated blocks rather than from length.
    writeSparseFile(dir / "sparse.img", 256 << 20);
    makeFifo(dir / "pipe");
    writeFile(dir / "docs/\xff\xfe bad utf8", 1);
    writeFile(dir / "docs/line\nfeed", 1);
    // A 255-byte name is the per-name limit (NAME_MAX) on Linux.
    writeFile(dir / ("docs/" + std::string(255, 'L')), 1);
}

} // namespace

TEST(Scanner, RejectsWhatIsNotAFolder) {
    TempDir dir;
    ScanFixture::writeFile(dir / "file", 1);
    ScanFixture::makeSymlink("file", dir / "link-to-file");

    // Each case pairs a path with the error kind, errno value and message that scan() must throw;
    // code is 0 where no system call failed. The last path embeds a NUL byte, giving a string of
    // length 9 that no system path can carry, so the open fails with EINVAL rather than looking up
    // the truncated "rel".
    const struct {
        std::string path;
        ScanError::Kind kind;
        int code;
        std::string description;
    } cases[] = {
        {dir / "file", ScanError::Kind::notADirectory, 0, "“" + dir / "file" + "” is not a folder"},
        {dir / "link-to-file", ScanError::Kind::notADirectory, 0,
         "“" + dir / "link-to-file" + "” is not a folder"},
        {dir / "missing", ScanError::Kind::cannotOpen, ENOENT,
         "Couldn’t open “" + dir / "missing" + "”: " + std::strerror(ENOENT)},
        {std::string("rel\0ative", 9), ScanError::Kind::cannotOpen, EINVAL,
         "Couldn’t open “" + std::string("rel\0ative", 9) + "”: " + std::strerror(EINVAL)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        try {
            // If scan returns instead of throwing, the test records a failure.
            Scanner().scan(c.path);
            ADD_FAILURE() << "scanned";
        } catch (const ScanError& error) {
            EXPECT_EQ(error.kind(), c.kind);
            EXPECT_EQ(error.path(), c.path) << "the caller's path, not the canonical one";
            EXPECT_EQ(error.code(), c.code);
            EXPECT_EQ(error.errorDescription(), c.description);
            // what() must return the same text as errorDescription(), so either can be shown to a
            // user.
            EXPECT_STREQ(error.what(), c.description.c_str());
        }
    }
}

TEST(Scanner, ScansThroughASymbolicLinkUnderTheCanonicalPath) {
    TempDir dir;
    ScanFixture::makeDir(dir / "real");
    ScanFixture::writeFile(dir / "real/file", 5000);
    ScanFixture::makeSymlink("real", dir / "alias");

    // The trailing slash and the link name both disappear: rootPath must equal the realpath of
    // real.
    const auto tree = Scanner().scan(dir / "alias/");
    // realpath with a null buffer allocates its result with malloc, which is why it is freed
    // below.
    char* canonical = ::realpath((dir / "real").c_str(), nullptr);
    EXPECT_EQ(tree->rootPath(), canonical);
    std::free(canonical);
    // Node 0 is the root, and its default name is the last component of the canonical path, not of
    // the alias.
    EXPECT_EQ(tree->name(0), "real");
    // Two nodes: the root and real/file.
    EXPECT_EQ(tree->count(), 2);
    EXPECT_EQ(tree->totalSize(), ScanFixture::allocatedBytes(dir / "real/file"));

    // rootDisplayName overrides the name derived from the path.
    ScanOptions named;
    named.rootDisplayName = "My Folder";
    EXPECT_EQ(Scanner(named).scan(dir / "alias")->name(0), "My Folder");

    // defaultRootName keeps only the last component, and the filesystem root keeps "/" as its
    // name.
    for (const auto& [canonicalPath, name] :
         {std::pair{"/", "/"}, {"/home", "home"}, {"/a/b c/d.e", "d.e"}})
        EXPECT_EQ(defaultRootName(canonicalPath), name);
}

TEST(Scanner, TreeMatchesTheDiskAtAnyConcurrency) {
    TempDir dir;
    buildMixedTree(dir);
    // The reference listing and the reference total come from the disk directly, without going
    // through Scanner.
    const auto onDisk = ScanFixture::walkDisk(dir.path());
    const std::uint64_t expectedTotal = ScanFixture::uniqueAllocatedTotal(dir.path());

    // Negative and zero concurrency are tried along with 1, 3 and 64, and every one must produce
    // the same tree.
    for (const std::int64_t concurrency : {-3, 0, 1, 3, 64}) {
        SCOPED_TRACE(concurrency);
        const auto tree = ScanFixture::scan(dir.path(), concurrency);
        EXPECT_EQ(ScanFixture::treeFault(*tree), "");
        EXPECT_EQ(ScanFixture::walkTree(*tree), onDisk);
        EXPECT_EQ(tree->totalSize(), expectedTotal);
        EXPECT_EQ(tree->noAccessCount(), 0);

        // Three links to one 1 MiB file: the first merged keeps the size.
        int sized = 0, duplicates = 0;
        for (const char* path : {"shared", "docs/shared-again", ".cache/shared-third"}) {
            const NodeIndex node = ScanFixture::findNode(*tree, path);
            ASSERT_GE(node, 0) << path;
            // Which link ends up sized depends on merge order, which can change with the number of
            // threads, so the test counts the outcomes rather than naming the sized link.
            if (tree->flags(node).contains(NodeFlags::hardlinkDuplicate)) {
                ++duplicates;
                EXPECT_EQ(tree->ownSize(node), 0u);
            } else {
                ++sized;
                EXPECT_GE(tree->ownSize(node), 1u << 20);
            }
        }
        EXPECT_EQ(sized, 1);
        EXPECT_EQ(duplicates, 2);

        // Symbolic links stay links, loops included; the sparse file counts what it holds.
        for (const char* link : {"loop", "ping", "pong", "docs/up"}) {
            EXPECT_EQ(tree->kind(ScanFixture::findNode(*tree, link)), NodeKind::symlink) << link;
            // An item count of 0 shows that the link was not descended into.
            EXPECT_EQ(tree->itemCount(ScanFixture::findNode(*tree, link)), 0) << link;
        }
        EXPECT_LT(tree->ownSize(ScanFixture::findNode(*tree, "sparse.img")), 1u << 20);
        EXPECT_EQ(tree->kind(ScanFixture::findNode(*tree, "pipe")), NodeKind::other);

        // Only an entry whose own name starts with a dot is hidden: blob under .cache inherits
        // nothing, and docs stays visible.
        const struct {
            const char* path;
            bool hidden;
        } hiddenCases[] = {{".cache", true},
                           {".hidden-file", true},
                           {".cache/blob", false},
                           {"docs", false},
                           {"docs/drafts", false}};
        for (const auto& c : hiddenCases)
            EXPECT_EQ(tree->flags(ScanFixture::findNode(*tree, c.path)).contains(NodeFlags::hidden),
                      c.hidden)
                << c.path;
        EXPECT_EQ(tree->path(ScanFixture::findNode(*tree, "docs/\xff\xfe bad utf8")),
                  dir / "docs/\xEF\xBF\xBD\xEF\xBF\xBD bad utf8");
    }
}

TEST(Scanner, OneListingAtATimeGoesDepthFirstNewestFolderFirst) {
    TempDir dir;
    buildMixedTree(dir);
    for (const char* name : {"a", "b", "c", "b/x", "b/y", "b/y/z"})
        ScanFixture::makeDir(dir / name);
    // Concurrency 0 gives the one-listing-at-a-time order that the replay below predicts.
    const auto tree = ScanFixture::scan(dir.path(), 0);

    // Replay the order: each folder's run starts where the previous run ended,
    // and the next folder listed is the last folder entry pushed.
    std::vector<NodeIndex> stack{FileTree::root};
    // Index 0 is the root, so the first run of children starts at 1.
    NodeIndex next = 1;
    while (!stack.empty()) {
        const NodeIndex folder = stack.back();
        stack.pop_back();
        const std::vector<NodeIndex> children = tree->children(folder);
        if (children.empty())
            continue;
        // Children of one folder occupy consecutive indices, so the first child alone shows where
        // the run begins.
        ASSERT_EQ(children.front(), next) << tree->path(folder).value_or("?");
        next += static_cast<NodeIndex>(children.size());
        // Folders are pushed in child order, so the last folder child is popped first; this is the
        // newest-folder-first rule.
        for (const NodeIndex child : children) {
            if (tree->isDirectory(child))
                stack.push_back(child);
        }
    }
    // Every node except the root belongs to exactly one run, so next must end at count().
    EXPECT_EQ(next, tree->count());
}

TEST(Scanner, HiddenSpaceNode) {
    TempDir dir;
    ScanFixture::writeFile(dir / "file", 40000);
    ScanFixture::makeDir(dir / "folder");
    const std::uint64_t scanned = ScanFixture::allocatedBytes(dir / "file");
    // Ten billion bytes, far more than the single 40,000-byte file allocates.
    constexpr std::uint64_t tenGB = 10'000'000'000;

    const struct {
        std::uint64_t used;
        bool kept;
    } cases[] = {{scanned / 2, false}, {scanned, false}, {scanned + tenGB, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.used);
        ScanOptions options;
        options.volumeUsedBytes = c.used;
        options.hiddenSpaceName = "Hidden & System";
        const auto tree = Scanner(options).scan(dir.path());
        EXPECT_EQ(ScanFixture::treeFault(*tree), "");
        ASSERT_TRUE(tree->hiddenSpaceNode());
        const NodeIndex hidden = *tree->hiddenSpaceNode();
        // The root's two scanned entries take indices 1 and 2, so the synthetic node appended
        // after them is 3.
        EXPECT_EQ(hidden, 3) << "the root's last child";
        EXPECT_EQ(tree->kind(hidden), NodeKind::synthetic);
        EXPECT_EQ(tree->name(hidden), "Hidden & System");
        // A synthetic node has no path on disk.
        EXPECT_FALSE(tree->path(hidden));
        if (c.kept) {
            EXPECT_EQ(tree->size(hidden), tenGB);
            EXPECT_EQ(tree->totalSize(), scanned + tenGB);
            EXPECT_EQ(tree->itemCount(0), 3);
        } else {
            EXPECT_TRUE(tree->flags(hidden).contains(NodeFlags::removed));
            EXPECT_EQ(tree->totalSize(), scanned);
            // A removed node keeps its index but no longer counts among the root's items.
            EXPECT_EQ(tree->itemCount(0), 2);
        }
    }
    // With default options, no hidden-space node is added.
    EXPECT_FALSE(Scanner().scan(dir.path())->hiddenSpaceNode());
}

TEST(Scanner, ProgressReports) {
    TempDir dir;
    buildMixedTree(dir);
    const auto caller = std::this_thread::get_id();

    ScanOptions hourly;
    // An interval of one hour means no timed report fires during a short scan, so only the final
    // one arrives.
    hourly.progressInterval = 3600;
    std::vector<ScanProgress> reports;
    const auto tree = Scanner(hourly).scan(dir.path(), [&](const ScanProgress& progress) {
        // Callbacks must run on the thread that called scan.
        EXPECT_EQ(std::this_thread::get_id(), caller);
        reports.push_back(progress);
    });
    ASSERT_EQ(reports.size(), 1u) << "only the final report";
    std::int64_t files = 0, folders = 0;
    for (NodeIndex i = 0; i < tree->count(); ++i)
        (tree->isDirectory(i) ? folders : files) += 1;
    EXPECT_EQ(reports[0].files, files);
    EXPECT_EQ(reports[0].directories, folders) << "every folder is listed once, the root too";
    EXPECT_EQ(reports[0].bytes, tree->totalSize());
    EXPECT_EQ(reports[0].currentPath, "");
    EXPECT_GE(reports[0].elapsed, 0.0);

    ScanOptions always;
    // An interval of 0 reports after every listing, giving one report per folder plus the final
    // one.
    always.progressInterval = 0;
    reports.clear();
    Scanner(always).scan(dir.path(), [&](const ScanProgress& progress) {
        EXPECT_EQ(std::this_thread::get_id(), caller);
        reports.push_back(progress);
    });
    ASSERT_EQ(reports.size(), std::size_t(folders) + 1) << "one per listing and the final one";
    // The counts and the elapsed time never go backwards from one report to the next.
    for (std::size_t i = 1; i < reports.size(); ++i) {
        EXPECT_GE(reports[i].files, reports[i - 1].files);
        EXPECT_GE(reports[i].directories, reports[i - 1].directories);
        EXPECT_GE(reports[i].elapsed, reports[i - 1].elapsed);
    }
    // The first report comes from listing the root, which is the only folder counted at that
    // point.
    EXPECT_EQ(reports.front().currentPath, tree->rootPath());
    EXPECT_EQ(reports.front().directories, 1);
    EXPECT_EQ(reports.back().currentPath, "");
}

TEST(Scanner, CancellationEndsWithScanCancelledAndStopsEveryThread) {
    TempDir dir;
    // 40 folders of 20 subfolders each, 841 folders with the root, so the scan lasts long enough
    // to be stopped partway.
    for (int i = 0; i < 40; ++i) {
        ScanFixture::makeDir(dir / std::to_string(i));
        for (int k = 0; k < 20; ++k)
            ScanFixture::makeDir(dir / (std::to_string(i) + "/" + std::to_string(k)));
    }
    // The thread count is taken before any scan, to check at the end that no worker outlives a
    // cancelled scan.
    const int threadsBefore = Testing::threadCount();

    std::stop_source early;
    // A token that is already stopped must end the scan before it produces any result.
    early.request_stop();
    EXPECT_THROW(Scanner().scan(dir.path(), {}, early.get_token()), ScanCancelled);

    // Asked to stop from the progress callback, mid-scan.
    std::stop_source midway;
    ScanOptions options;
    options.progressInterval = 0;
    int reports = 0;
    EXPECT_THROW(Scanner(options).scan(
                     dir.path(),
                     [&](const ScanProgress&) {
                         // The third report asks to stop, and the count staying at 3 shows that no
                         // further callback follows the request.
                         if (++reports == 3)
                             midway.request_stop();
                     },
                     midway.get_token()),
                 ScanCancelled);
    EXPECT_EQ(reports, 3);

    // Asked to stop from another thread while the scan runs.
    for (int attempt = 0; attempt < 5; ++attempt) {
        std::stop_source other;
        // The stop may land before, during or after the scan, so both a normal finish and
        // ScanCancelled are accepted; five runs vary the timing.
        std::jthread stopper([&] { other.request_stop(); });
        try {
            Scanner().scan(dir.path(), {}, other.get_token());
        } catch (const ScanCancelled&) {
        }
    }
    // Every worker started by the scans above must have gone away.
    EXPECT_TRUE(Testing::threadsBackTo(threadsBefore));
}

TEST(Scanner, UnreadableFoldersAreMarkedAndTheScanGoesOn) {
    TempDir dir;
    ScanFixture::makeDir(dir / "locked");
    ScanFixture::writeFile(dir / "locked/secret", 100000);
    ::chmod((dir / "locked").c_str(), 0);
    ScanFixture::makeDir(dir / "names-only");
    ScanFixture::writeFile(dir / "names-only/file", 100000);
    ScanFixture::makeDir(dir / "names-only/inner");
    ::chmod((dir / "names-only").c_str(), 0444);
    ScanFixture::writeFile(dir / "readable", 5000);

    // Root bypasses permission checks, so the scan runs in an unprivileged context; an empty
    // answer means that could not be arranged.
    const auto answer = ScanFixture::runUnprivileged([&] {
        const auto tree = ScanFixture::scan(dir.path());
        std::ostringstream out;
        // Each node's raw flags, whether it has any size, and its item count are packed into one
        // string, so the whole outcome is compared at once.
        out << "fault:" << ScanFixture::treeFault(*tree) << " noAccess:" << tree->noAccessCount();
        for (const char* path :
             {"locked", "names-only", "names-only/file", "names-only/inner", "readable"}) {
            const NodeIndex node = ScanFixture::findNode(*tree, path);
            out << " " << path << ":" << tree->flags(node).rawValue << ":"
                << (tree->ownSize(node) > 0) << ":" << tree->itemCount(node);
        }
        return out.str();
    });
    if (!answer)
        GTEST_SKIP() << "could not drop privileges to test permissions";
    // locked: noAccess, nothing inside; names-only: partial, its entries without sizes,
    // its subfolder unreadable in turn.
    EXPECT_EQ(*answer, "fault: noAccess:3 locked:2:0:0 names-only:128:0:2 names-only/file:0:0:0 "
                       "names-only/inner:2:0:0 readable:0:1:0");
}

TEST(Scanner, FileAttributesBecomeFlags) {
    TempDir dir;
    if (!ScanFixture::makeAttributedFiles(dir.path()))
        GTEST_SKIP() << "this file system or process cannot set file attributes";
    const auto tree = ScanFixture::scan(dir.path());
    // Each name maps to the exact flag set expected: immutable gives systemProtected, append-only
    // gives noUnlink, and a dot name adds hidden on top of both.
    const std::pair<const char*, NodeFlags> cases[] = {
        {"plain", {}},
        {"immutable", NodeFlags::systemProtected},
        {"append-only", NodeFlags::noUnlink},
        {".both", NodeFlags::hidden | NodeFlags::systemProtected | NodeFlags::noUnlink}};
    for (const auto& [name, flags] : cases)
        EXPECT_EQ(tree->flags(ScanFixture::findNode(*tree, name)), flags) << name;
}

TEST(Scanner, MountedFoldersAreShownButNotDescended) {
    TempDir dir;
    ScanFixture::makeDir(dir / "source");
    ScanFixture::writeFile(dir / "source/file", 8192);
    // One tmpfs and one bind mount of source are set up inside the temporary folder; both need the
    // right to mount.
    if (!dir.mount("tmpfs") || !dir.mount("bind", dir / "source"))
        GTEST_SKIP() << "this process may not mount file systems";
    ScanFixture::writeFile(dir / "tmpfs/on-tmpfs", 8192);

    // With crossMountPoints off, each mount is flagged and left unlisted; with it on, each mount
    // is entered and its one entry is counted.
    for (const bool cross : {false, true}) {
        SCOPED_TRACE(cross);
        ScanOptions options;
        options.crossMountPoints = cross;
        const auto tree = Scanner(options).scan(dir.path());
        EXPECT_EQ(ScanFixture::treeFault(*tree), "");
        // A bind mount shares the device of the tree, yet it is another mount all the same.
        for (const char* mounted : {"tmpfs", "bind"}) {
            const NodeIndex node = ScanFixture::findNode(*tree, mounted);
            EXPECT_EQ(tree->flags(node).contains(NodeFlags::mountPoint), !cross) << mounted;
            EXPECT_EQ(tree->itemCount(node), cross ? 1 : 0) << mounted;
        }
        // source itself is an ordinary folder in both runs and holds its one file.
        EXPECT_EQ(tree->itemCount(ScanFixture::findNode(*tree, "source")), 1);
        EXPECT_EQ(tree->noAccessCount(), 0);
    }
}
