/*
 * Tests that Trash::move sends an item to the Trash only while the path beneath its scanned root
 * still matches what the scan saw. Each case builds a fresh ScannedFolder, describes an item from
 * it with scanned(), changes the tree, then calls move. Most tests run once for each PathWalk. A
 * refusal is checked by the outcome's kind and message, by decoy files elsewhere keeping their
 * contents, and by expectNoTrash. A success is checked by the Path line of the trash info file.
 */
#include "platform/PathText.h"
#include "platform/Trash.h"

#include "TrashSandbox.h"

#include <gtest/gtest.h>

#include <QDir>

#include <cerrno>
#include <fcntl.h>
#include <functional>
#include <sys/stat.h>
#include <unistd.h>

using DiskCore::NodeKind;
using Platform::PathWalk;
using Platform::Trash::Item;
using Platform::Trash::Outcome;
namespace Trash = Platform::Trash;

namespace {

// Every test below except the one on names runs once with each of these two walks.
constexpr PathWalk walks[] = {PathWalk::automatic, PathWalk::componentByComponent};

const char* nameOf(PathWalk walk) {
    return walk == PathWalk::automatic ? "openat2" : "name by name";
}

// A scanned folder "scan" in the sandbox's work folder, and a folder
// "elsewhere" beside it that the scan never saw.
struct ScannedFolder {
    // Declared before scan and elsewhere because members initialise in declaration order, and
    // their initialisers call sandbox.work().
    TrashSandbox sandbox;
    QByteArray scan = sandbox.work() + "/scan";
    QByteArray elsewhere = sandbox.work() + "/elsewhere";

    ScannedFolder() {
        mkdir(scan.constData(), 0755);
        mkdir(elsewhere.constData(), 0755);
    }
    void makeFolder(const QByteArray& relative) const {
        ASSERT_TRUE(QDir().mkpath(QFile::decodeName(scan + '/' + relative)));
    }
    // Puts a link where the folder was, keeping the folder under another name.
    void swapForLink(const QByteArray& relative, const QByteArray& target) const {
        // Renaming rather than removing keeps the scanned file on disk under "X.orig", so a test
        // can show that it was left untouched.
        ASSERT_EQ(rename((scan + '/' + relative).constData(),
                         (scan + '/' + relative + ".orig").constData()),
                  0);
        ASSERT_EQ(symlink(target.constData(), (scan + '/' + relative).constData()), 0);
    }
    // Nothing moved, and no Trash folder was made for the refused item.
    void expectNoTrash() const {
        // Neither the home Trash under dataHome nor a per-folder .Trash-<uid> beside the scan may
        // exist; the refusal must come before any Trash folder is made.
        EXPECT_FALSE(pathExists(sandbox.dataHome()));
        EXPECT_FALSE(pathExists(scan + "/.Trash-" + Platform::userID()));
    }
};

Item scanned(const ScannedFolder& folder, const QByteArray& relative,
             NodeKind kind = NodeKind::file) {
    // The relative path is split into names, so "A/P/y.bin" becomes {"A", "P", "y.bin"}. The
    // root's identity is read now, so callers build the item before altering the tree.
    return {folder.scan, relative.split('/'), kind, identityOf(folder.scan)};
}

} // namespace

TEST(TrashBeneath, UnchangedItemsMoveAndRecordTheirFullPath) {
    for (const PathWalk walk : walks) {
        SCOPED_TRACE(nameOf(walk));
        ScannedFolder f;
        f.makeFolder("A/P");
        ASSERT_TRUE(writeFile(f.scan + "/A/P/y.bin", "y"));
        // The pipe stands for NodeKind::other.
        ASSERT_EQ(mkfifo((f.scan + "/pipe").constData(), 0600), 0);
        // The link dangles on purpose; the link itself must move, not whatever it names.
        ASSERT_EQ(symlink("/elsewhere", (f.scan + "/A/link").constData()), 0);
        const struct {
            QByteArray relative;
            NodeKind kind;
        } cases[] = {{"A/P/y.bin", NodeKind::file},
                     {"pipe", NodeKind::other},
                     {"A/link", NodeKind::symlink},
                     {"A/P", NodeKind::directory}};
        // The cases share one tree and run in order: y.bin goes before its folder A/P. The
        // missing-item loop below relies on y.bin having already gone.
        for (const auto& c : cases) {
            SCOPED_TRACE(c.relative.constData());
            const Outcome outcome = Trash::move(scanned(f, c.relative, c.kind), walk);
            ASSERT_EQ(outcome.kind, Outcome::Kind::trashed) << qPrintable(outcome.message);
            EXPECT_FALSE(pathExists(f.scan + '/' + c.relative));
            const TrashInfoFile info = readTrashInfo(infoFileOf(outcome.trashedPath));
            // mid(5) drops the "Path=" prefix, and decoding gives back the absolute path, for
            // example work/scan/A/P/y.bin.
            EXPECT_EQ(QByteArray::fromPercentEncoding(info.pathLine.mid(5)),
                      f.scan + '/' + c.relative);
        }
        // Gone by now, or never there: the item is already missing.
        for (const QByteArray& missing : {QByteArray("A/P/y.bin"), QByteArray("B/C/z")}) {
            // Both the trashed file and a path that never existed count as already missing rather
            // than failed.
            EXPECT_EQ(Trash::move(scanned(f, missing), walk).kind, Outcome::Kind::alreadyMissing)
                << missing.constData();
        }
    }
}

// The scan saw scan/A/P/y.bin; afterwards a folder on the way is swapped for a
// link (mv P P.orig; ln -s … P). The file the link leads to must stay.
TEST(TrashBeneath, AFolderSwappedForALinkAfterTheScanIsRefused) {
    const QByteArray linkMessage = "A folder on its path was replaced by a link after the scan.";
    const struct {
        const char* what;
        QByteArray swapped;                                     // relative to the scan
        std::function<QByteArray(const ScannedFolder&)> target; // of the new link
        QByteArray scannedFileNow; // where the scanned file lies after the swap
    } cases[] = {
        {"the item's folder, to a folder elsewhere", "A/P",
         [](const ScannedFolder& f) { return f.elsewhere; }, "A/P.orig/y.bin"},
        {"a folder further up, to a folder elsewhere", "A",
         [](const ScannedFolder& f) { return f.elsewhere + "/A"; }, "A.orig/P/y.bin"},
        {"the item's folder, to its own old self inside the scan", "A/P",
         [](const ScannedFolder&) { return QByteArray("P.orig"); }, "A/P.orig/y.bin"},
        {"the item's folder, to a file", "A/P",
         [](const ScannedFolder& f) { return f.elsewhere + "/plain"; }, "A/P.orig/y.bin"},
    };
    for (const PathWalk walk : walks) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(nameOf(walk)) + ": " + c.what);
            ScannedFolder f;
            f.makeFolder("A/P");
            ASSERT_TRUE(writeFile(f.scan + "/A/P/y.bin", "scanned"));
            ASSERT_TRUE(QDir().mkpath(QFile::decodeName(f.elsewhere + "/A/P")));
            // These decoys lie where a walk that followed the new link could land, so each one
            // must keep its "never seen" text.
            ASSERT_TRUE(writeFile(f.elsewhere + "/y.bin", "never seen"));
            ASSERT_TRUE(writeFile(f.elsewhere + "/A/P/y.bin", "never seen"));
            ASSERT_TRUE(writeFile(f.elsewhere + "/plain", "never seen"));
            // Built before the swap, so the item describes the tree as it was scanned.
            const Item item = scanned(f, "A/P/y.bin");
            // In the third case the relative target "P.orig" leads back to the very folder that
            // was scanned. It is still refused, because a link now stands on the path.
            f.swapForLink(c.swapped, c.target(f));

            const Outcome outcome = Trash::move(item, walk);
            EXPECT_EQ(outcome.kind, Outcome::Kind::failed) << qPrintable(outcome.message);
            EXPECT_EQ(outcome.message, QString::fromUtf8(linkMessage));
            EXPECT_EQ(readFile(f.elsewhere + "/y.bin"), "never seen");
            EXPECT_EQ(readFile(f.elsewhere + "/A/P/y.bin"), "never seen");
            // The scanned file stays where the rename put it.
            EXPECT_EQ(readFile(f.scan + '/' + c.scannedFileNow), "scanned");
            f.expectNoTrash();
        }
    }
}

TEST(TrashBeneath, AFolderOnThePathThatIsNowAFileIsRefused) {
    for (const PathWalk walk : walks) {
        SCOPED_TRACE(nameOf(walk));
        ScannedFolder f;
        f.makeFolder("A/P");
        const Item item = scanned(f, "A/P/y.bin");
        // rmdir succeeds because A/P is empty, leaving the name free for a plain file.
        ASSERT_EQ(rmdir((f.scan + "/A/P").constData()), 0);
        ASSERT_TRUE(writeFile(f.scan + "/A/P", "now a file"));

        const Outcome outcome = Trash::move(item, walk);
        EXPECT_EQ(outcome.kind, Outcome::Kind::failed) << qPrintable(outcome.message);
        EXPECT_EQ(outcome.message, QStringLiteral("A folder on its path is no longer a folder."));
        EXPECT_EQ(readFile(f.scan + "/A/P"), "now a file");
        f.expectNoTrash();
    }
}

// The item itself is replaced after the scan by another kind of item.
TEST(TrashBeneath, AnItemOfAnotherKindThanScannedIsRefused) {
    using Make = std::function<void(const QByteArray&)>;
    const Make makeFile = [](const QByteArray& path) { ASSERT_TRUE(writeFile(path, "f")); };
    const Make makeFolder = [](const QByteArray& path) {
        ASSERT_EQ(mkdir(path.constData(), 0755), 0);
    };
    const Make makeLink = [](const QByteArray& path) {
        ASSERT_EQ(symlink("/", path.constData()), 0);
    };
    const Make makeFifo = [](const QByteArray& path) {
        ASSERT_EQ(mkfifo(path.constData(), 0600), 0);
    };
    const struct {
        NodeKind scannedKind;
        Make now;
        const char* message;
    } cases[] = {
        {NodeKind::file, makeFolder, "It’s now a folder, no longer the file that was scanned."},
        {NodeKind::directory, makeFile, "It’s now a file, no longer the folder that was scanned."},
        {NodeKind::symlink, makeFile, "It’s now a file, no longer the link that was scanned."},
        {NodeKind::file, makeLink, "It’s now a link, no longer the file that was scanned."},
        {NodeKind::other, makeFile,
         "It’s now a file, no longer the special file that was scanned."},
        {NodeKind::directory, makeFifo,
         "It’s now a special file, no longer the folder that was scanned."},
    };
    for (const PathWalk walk : walks) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(nameOf(walk)) + ": " + c.message);
            ScannedFolder f;
            f.makeFolder("A");
            // x is only ever created as the new kind; the scanned kind exists only in the Item.
            c.now(f.scan + "/A/x");

            const Outcome outcome = Trash::move(scanned(f, "A/x", c.scannedKind), walk);
            EXPECT_EQ(outcome.kind, Outcome::Kind::failed) << qPrintable(outcome.message);
            EXPECT_EQ(outcome.message, QString::fromUtf8(c.message));
            EXPECT_TRUE(pathExists(f.scan + "/A/x"));
            f.expectNoTrash();
        }
    }
}

TEST(TrashBeneath, NamesThatAreNotPlainNamesAreRefused) {
    ScannedFolder f;
    f.makeFolder("A");
    ASSERT_TRUE(writeFile(f.elsewhere + "/y.bin", "never seen"));
    // The lists are empty, contain ".." or ".", contain an empty name, or contain a name holding a
    // slash.
    const QByteArrayList cases[] = {{},        {"A", ".."},       {"..", "elsewhere", "y.bin"},
                                    {"A", ""}, {"A/..", "y.bin"}, {"."}};
    for (const QByteArrayList& names : cases) {
        SCOPED_TRACE(names.join('|').constData());
        // The default walk is used here, and the item carries an empty identity.
        const Outcome outcome = Trash::move(Item{f.scan, names, NodeKind::file, {}});
        EXPECT_EQ(outcome.kind, Outcome::Kind::failed) << qPrintable(outcome.message);
        EXPECT_TRUE(outcome.message.endsWith(QStringLiteral("” can’t be moved to the Trash.")))
            << qPrintable(outcome.message);
    }
    // The {"..", "elsewhere", "y.bin"} case names this file, so it must still be there with its
    // text.
    EXPECT_EQ(readFile(f.elsewhere + "/y.bin"), "never seen");
    f.expectNoTrash();
}
