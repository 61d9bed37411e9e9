#include "platform/PathText.h"
#include "platform/Trash.h"

#include "TrashSandbox.h"

#include <gtest/gtest.h>

#include <QDir>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <functional>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

using DiskCore::NodeKind;
using Platform::Trash::Item;
using Platform::Trash::Outcome;
namespace Trash = Platform::Trash;

// Folders on the way to an item, and the Trash folders themselves, swapped by
// someone else for other folders or for links between the scan and the move,
// or while the moves run.

namespace {

// Makes the folders and files of a list of relative paths below base; a
// trailing "/" makes a folder, anything else a file holding content.
void makeTree(const QByteArray& base, const QByteArrayList& paths, const QByteArray& content) {
    for (const QByteArray& relative : paths) {
        const QByteArray path = base + '/' + relative;
        ASSERT_TRUE(QDir().mkpath(QFile::decodeName(path.left(path.lastIndexOf('/')))));
        if (!relative.endsWith('/')) {
            ASSERT_TRUE(writeFile(path, content));
        }
    }
}

// Hands every folder and file of the list below base, and base, to nobody.
void giveTree(const QByteArray& base, const QByteArrayList& paths) {
    giveToUnprivilegedUser(base);
    for (const QByteArray& relative : paths) {
        QByteArray path = base;
        for (const QByteArray& part : relative.split('/')) {
            if (part.isEmpty())
                continue;
            path += '/' + part;
            giveToUnprivilegedUser(path);
        }
    }
}

} // namespace

// N/data is scanned; then N's owner swaps it (as nobody when the tests run as
// root): mv data data.orig, and a link to root's folder V, or another folder
// of N's owner, takes its place. Both hold the same names. Nothing of them
// may move, and no Trash may be made.
TEST(TrashSwap, AScannedFolderReplacedAfterTheScanIsRefused) {
    const QByteArrayList scannedNames = {"passwd", "sub/x"};
    const struct {
        const char* what;
        bool byLink;
    } cases[] = {{"a link to another folder", true}, {"another folder", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TrashSandbox sandbox;
        const QByteArray n = sandbox.work() + "/N";
        const QByteArray v = c.byLink ? sandbox.work() + "/V" : n + "/V";
        makeTree(n + "/data", scannedNames, "mine");
        makeTree(v, scannedNames, "secret");
        giveTree(n, {"data/passwd", "data/sub/x", c.byLink ? "data" : "V"});
        const QByteArray root = n + "/data";
        const auto identity = identityOf(root);
        ASSERT_TRUE(identity);

        const auto swapped = asUnprivilegedUser([&] {
            const bool done = rename(root.constData(), (root + ".orig").constData()) == 0 &&
                              (c.byLink ? symlink(v.constData(), root.constData())
                                        : rename(v.constData(), root.constData())) == 0;
            return Outcome{done ? Outcome::Kind::trashed : Outcome::Kind::failed, {}, {}};
        });
        if (!swapped)
            GTEST_SKIP() << "could not drop privileges to swap the folder as its owner";
        ASSERT_EQ(swapped->kind, Outcome::Kind::trashed);

        for (const QByteArray& relative : scannedNames) {
            SCOPED_TRACE(relative.constData());
            const Outcome outcome =
                Trash::move(Item{root, relative.split('/'), NodeKind::file, identity});
            EXPECT_EQ(outcome.kind, Outcome::Kind::failed);
            EXPECT_EQ(outcome.message,
                      QStringLiteral("The scanned folder “%1” was replaced after the scan.")
                          .arg(QFile::decodeName(root)));
            EXPECT_EQ(readFile(root + '/' + relative), "secret");
            EXPECT_EQ(readFile(root + ".orig/" + relative), "mine");
        }
        EXPECT_FALSE(pathExists(sandbox.dataHome()));
        EXPECT_FALSE(pathExists(root + "/.Trash-" + Platform::userID()));
    }
}

// A link on the way to the scanned folder is followed, as the scan followed it:
// the folder it reaches is the one scanned.
TEST(TrashSwap, ALinkAboveTheScannedFolderIsFollowed) {
    TrashSandbox sandbox;
    makeTree(sandbox.work() + "/real/data", {"passwd"}, "mine");
    ASSERT_EQ(symlink("real", (sandbox.work() + "/via").constData()), 0);
    const QByteArray root = sandbox.work() + "/via/data";

    const Outcome outcome = Trash::move(Item{root, {"passwd"}, NodeKind::file, identityOf(root)});
    ASSERT_EQ(outcome.kind, Outcome::Kind::trashed) << qPrintable(outcome.message);
    EXPECT_EQ(readFile(outcome.trashedPath), "mine");
    EXPECT_EQ(QByteArray::fromPercentEncoding(
                  readTrashInfo(infoFileOf(outcome.trashedPath)).pathLine.mid(5)),
              sandbox.work() + "/real/data/passwd");
}

// After a first move, a folder of the home Trash is swapped for a link to a
// folder laid out like a Trash, or handed to someone else: the next move must
// neither follow the link nor use the folder. (The Trash folder itself may be
// a link the user set, in a data folder no one else can write to; someone
// else can only swap it where others can write.)
TEST(TrashSwap, AHomeTrashFolderSwappedBetweenMovesIsRefused) {
    const struct {
        const char* what;
        QByteArray swapped; // relative to the home Trash; empty: the Trash itself
        bool byOwner;       // handed to nobody instead of swapped for a link
    } cases[] = {
        {"the Trash folder, for a link, in a data folder others can write to", {}, false},
        {"its files folder, for a link", "files", false},
        {"its info folder, for a link", "info", false},
        {"the Trash folder, to another owner", {}, true},
        {"its info folder, to another owner", "info", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.byOwner && !runningAsRoot())
            continue; // handing a folder to someone else needs root
        TrashSandbox sandbox;
        makeTree(sandbox.work(), {"first", "second"}, "item");
        makeTree(sandbox.work() + "/decoy", {"files/", "info/"}, {});
        ASSERT_EQ(Trash::move(sandbox.work() + "/first").kind, Outcome::Kind::trashed);

        const QByteArray target =
            c.swapped.isEmpty() ? sandbox.homeTrash() : sandbox.homeTrash() + '/' + c.swapped;
        const QByteArray decoy =
            c.swapped.isEmpty() ? sandbox.work() + "/decoy" : sandbox.work() + "/decoy/files";
        if (c.byOwner) {
            giveToUnprivilegedUser(target);
        } else {
            if (c.swapped.isEmpty()) {
                ASSERT_EQ(chmod(sandbox.dataHome().constData(), 0777), 0);
            }
            ASSERT_EQ(rename(target.constData(), (target + ".orig").constData()), 0);
            ASSERT_EQ(symlink(decoy.constData(), target.constData()), 0);
        }

        const int descriptors = openDescriptorCount();
        const Outcome outcome = Trash::move(sandbox.work() + "/second");
        EXPECT_EQ(openDescriptorCount(), descriptors);
        EXPECT_EQ(outcome.kind, Outcome::Kind::failed);
        EXPECT_TRUE(outcome.message.startsWith(QStringLiteral("The Trash folder “")))
            << qPrintable(outcome.message);
        EXPECT_EQ(readFile(sandbox.work() + "/second"), "item");
        EXPECT_EQ(folderEntries(sandbox.work() + "/decoy/files"), QList<QByteArray>());
        EXPECT_EQ(folderEntries(sandbox.work() + "/decoy/info"), QList<QByteArray>());
    }
}

// While 200 files move to the Trash at the top of a volume, someone exchanges
// .Trash-$uid with a link to a folder laid out like a Trash, again and again.
// No file may land in that folder, and every file reported as moved lies in
// the real Trash with its info file beside it.
TEST(TrashSwap, ATrashFolderExchangedWithALinkDuringTheMovesIsNeverFollowed) {
    TrashSandbox sandbox;
    ScratchVolume volume(sandbox.base() + "/volume");
    if (!volume.available())
        GTEST_SKIP() << qPrintable(volume.problem());
    const QByteArray top = volume.root();
    const QByteArray trash = top + "/.Trash-" + Platform::userID(), swap = top + "/swap";
    makeTree(top,
             {".Trash-" + Platform::userID() + "/files/", ".Trash-" + Platform::userID() + "/info/",
              "evil/files/", "evil/info/", "private/"},
             {});
    ASSERT_EQ(chmod(trash.constData(), 0700), 0);
    ASSERT_EQ(chmod((top + "/private").constData(), 0700), 0);
    ASSERT_EQ(symlink("evil", swap.constData()), 0);
    constexpr int itemCount = 200;
    for (int i = 0; i < itemCount; ++i)
        ASSERT_TRUE(writeFile(top + "/private/f" + QByteArray::number(i), QByteArray::number(i)));

    const int descriptors = openDescriptorCount();
    std::atomic<bool> stop = false;
    std::atomic<int> exchanges = 0;
    std::thread racer([&] {
        while (!stop) {
            if (renameat2(AT_FDCWD, trash.constData(), AT_FDCWD, swap.constData(),
                          RENAME_EXCHANGE) == 0)
                ++exchanges;
        }
    });
    QList<Outcome> outcomes;
    for (int i = 0; i < itemCount; ++i)
        outcomes.append(Trash::move(top + "/private/f" + QByteArray::number(i)));
    stop = true;
    racer.join();
    struct stat st {};
    ASSERT_EQ(lstat(trash.constData(), &st), 0);
    if (S_ISLNK(st.st_mode)) {
        ASSERT_EQ(
            renameat2(AT_FDCWD, trash.constData(), AT_FDCWD, swap.constData(), RENAME_EXCHANGE), 0);
    }
    EXPECT_GT(exchanges, 0);
    EXPECT_EQ(openDescriptorCount(), descriptors); // every handle of every move was closed

    EXPECT_EQ(folderEntries(top + "/evil/files"), QList<QByteArray>());
    EXPECT_EQ(folderEntries(top + "/evil/info"), QList<QByteArray>());
    int trashed = 0;
    for (int i = 0; i < itemCount; ++i) {
        const Outcome& outcome = outcomes[i];
        const QByteArray name = "f" + QByteArray::number(i);
        SCOPED_TRACE(name.constData());
        if (outcome.kind == Outcome::Kind::trashed) {
            ++trashed;
            EXPECT_EQ(outcome.trashedPath, trash + "/files/" + name);
            EXPECT_EQ(readFile(outcome.trashedPath), QByteArray::number(i));
            EXPECT_EQ(readTrashInfo(infoFileOf(outcome.trashedPath)).pathLine,
                      "Path=private/" + name);
        } else {
            EXPECT_EQ(outcome.kind, Outcome::Kind::failed);
            EXPECT_TRUE(outcome.message.startsWith(QStringLiteral("No Trash can be used")))
                << qPrintable(outcome.message);
            EXPECT_EQ(readFile(top + "/private/" + name), QByteArray::number(i));
        }
    }
    EXPECT_EQ(folderEntries(trash + "/files").size(), trashed);
    EXPECT_EQ(folderEntries(trash + "/info").size(), trashed);
}
