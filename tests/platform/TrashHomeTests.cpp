/*
 * Tests how Trash::move treats a home Trash the user has shaped: a home Trash that is a symbolic
 * link, a data folder linked onto another volume, and Trash folders that already exist with open
 * permissions. Each case builds a fresh TrashSandbox, which points HOME and XDG_DATA_HOME into a
 * temporary folder, and uses ScratchVolume tmpfs mounts for second volumes. Cases that need a
 * mount or root and can't get them are gathered in notRun and reported as one skip after the other
 * cases have run, so one missing capability does not hide the rest.
 */
#include "platform/PathText.h"
#include "platform/Trash.h"

#include "TrashSandbox.h"

#include <gtest/gtest.h>

#include <QDir>

#include <functional>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

using Platform::Trash::Outcome;
namespace Trash = Platform::Trash;

// The home Trash as users set it up: a link the user made, a data folder that
// is a link onto another volume, and Trash folders that already exist.

namespace {

// The home Trash is a link to target; prepare sets the target up, and the
// rest of the case, in the sandbox. An empty refusal: the move goes into the
// target.
struct LinkCase {
    // Label for SCOPED_TRACE that the loop also reads: the substrings "another volume" and
    // "another user" decide whether a ScratchVolume is mounted or root is required.
    const char* what;
    // Makes the link target and returns its path; volume is the ScratchVolume root, or an empty
    // array when the case mounts none.
    std::function<QByteArray(const TrashSandbox&, const QByteArray& volume)> prepare;
    // Expected tail of the refusal message, or nullptr when the move must succeed into
    // target/files.
    const char* refusal;
};

// Builds the whole expected refusal, e.g. reason "is a link to a folder that doesn’t exist" gives
// "The Trash folder “<homeTrash>” can’t be used: it is a link to a folder that doesn’t exist".
QString trashCannotBeUsed(const TrashSandbox& sandbox, const char* reason) {
    return QStringLiteral("The Trash folder “%1” can’t be used: it %2")
        .arg(QFile::decodeName(sandbox.homeTrash()), QString::fromUtf8(reason));
}

} // namespace

TEST(TrashHome, AHomeTrashThatIsALinkOfTheUsersIsFollowedAndOtherLinksAreRefusedByName) {
    const LinkCase cases[] = {
        {"a link to a folder of the user's",
         [](const TrashSandbox& s, const QByteArray&) {
             const QByteArray target = s.home() + "/othertrash";
             // Made 0755 on purpose: the success branch expects 0700 afterwards, so the move must
             // make an accepted target private.
             mkdir(target.constData(), 0755);
             return target;
         },
         nullptr},
        {"a link to a folder on another volume",
         [](const TrashSandbox&, const QByteArray& volume) {
             const QByteArray target = volume + "/othertrash";
             mkdir(target.constData(), 0700);
             return target;
         },
         "is a link to a folder on another volume"},
        {"a link to a folder of another user",
         [](const TrashSandbox& s, const QByteArray&) {
             const QByteArray target = s.home() + "/othertrash";
             mkdir(target.constData(), 0700);
             // Changes the owner only as root; without root the loop skips this case before
             // prepare runs.
             giveToUnprivilegedUser(target);
             return target;
         },
         "is a link to a folder that belongs to another user"},
        {"a link in a data folder that others can write to",
         [](const TrashSandbox& s, const QByteArray&) {
             const QByteArray target = s.home() + "/othertrash";
             mkdir(target.constData(), 0700);
             // The target itself is fine; what must be refused is the world-writable folder
             // holding the link.
             chmod(s.dataHome().constData(), 0777);
             return target;
         },
         "is a link in a folder that others can write to"},
        {"a link to nothing",
         [](const TrashSandbox& s, const QByteArray&) { return s.home() + "/othertrash"; },
         "is a link to a folder that doesn’t exist"},
    };
    QStringList notRun;
    for (const LinkCase& c : cases) {
        SCOPED_TRACE(c.what);
        TrashSandbox sandbox;
        std::unique_ptr<ScratchVolume> volume;
        // The label is matched because LinkCase has no flag for the volume case; renaming a case
        // changes which setup it gets.
        if (QByteArray(c.what).contains("another volume")) {
            volume = std::make_unique<ScratchVolume>(sandbox.base() + "/volume");
            if (!volume->available()) {
                notRun.append(QString::fromUtf8(c.what) + ": " + volume->problem());
                continue;
            }
        }
        if (QByteArray(c.what).contains("another user") && !runningAsRoot()) {
            notRun.append(QString::fromUtf8(c.what) + ": handing a folder over needs root");
            continue;
        }
        // The link is created inside dataHome, which the sandbox does not make; only home and work
        // exist beforehand.
        ASSERT_EQ(mkdir(sandbox.dataHome().constData(), 0700), 0);
        const QByteArray target = c.prepare(sandbox, volume ? volume->root() : QByteArray());
        // The link is made after prepare so prepare can still change the data folder's mode first.
        ASSERT_EQ(symlink(target.constData(), sandbox.homeTrash().constData()), 0);
        const QByteArray item = sandbox.home() + "/item";
        ASSERT_TRUE(writeFile(item, "payload"));

        // Counting open descriptors around the move checks that it closes what it opens, on
        // refusal as well as on success.
        const int descriptors = openDescriptorCount();
        const Outcome outcome = Trash::move(item);
        EXPECT_EQ(openDescriptorCount(), descriptors);
        if (!c.refusal) {
            ASSERT_EQ(outcome.kind, Outcome::Kind::trashed) << qPrintable(outcome.message);
            EXPECT_EQ(outcome.trashedPath, target + "/files/item");
            EXPECT_EQ(readFile(outcome.trashedPath), "payload");
            EXPECT_EQ(readTrashInfo(infoFileOf(outcome.trashedPath)).pathLine, "Path=" + item);
            EXPECT_EQ(modeOf(target), 0700u);
        } else {
            EXPECT_EQ(outcome.kind, Outcome::Kind::failed);
            EXPECT_EQ(outcome.message, trashCannotBeUsed(sandbox, c.refusal))
                << qPrintable(outcome.message);
            EXPECT_EQ(readFile(item), "payload");
            // A refusal must leave the target untouched, not even creating its files folder.
            EXPECT_FALSE(pathExists(target + "/files"));
        }
        struct stat st {};
        EXPECT_EQ(lstat(sandbox.homeTrash().constData(), &st), 0);
        EXPECT_TRUE(S_ISLNK(st.st_mode)); // the link itself stays as the user set it
        // The volume must hold only the target, so no .Trash-uid was made on it in place of the
        // refused link.
        if (volume) {
            EXPECT_EQ(folderEntries(volume->root()), QList<QByteArray>{"othertrash"});
        }
    }
    // Skipping after the loop still lets the cases that could run report failures.
    if (!notRun.isEmpty())
        GTEST_SKIP() << "not run: " << qPrintable(notRun.join(QStringLiteral("; ")));
}

// XDG_DATA_HOME is a link on volume A to a folder on volume B. The home Trash
// lies on B: an item on A goes to A's own Trash, and nothing is made on B
// for it; an item on B goes to the home Trash.
TEST(TrashHome, ADataFolderLinkedOntoAnotherVolumeTakesOnlyThatVolumesItems) {
    TrashSandbox sandbox;
    // Two tmpfs mounts play volumes A and B; if either cannot be mounted the whole test is
    // skipped.
    ScratchVolume a(sandbox.base() + "/a"), b(sandbox.base() + "/b");
    if (!a.available() || !b.available())
        GTEST_SKIP() << qPrintable(a.available() ? b.problem() : a.problem());
    ASSERT_EQ(mkdir((b.root() + "/data").constData(), 0700), 0);
    // A's data path is a link into B, so the home Trash resolves onto B while the data folder's
    // spelled path lies on A.
    ASSERT_EQ(symlink((b.root() + "/data").constData(), (a.root() + "/data").constData()), 0);
    const ScopedEnvironment dataHome("XDG_DATA_HOME", (a.root() + "/data").toStdString());

    const struct {
        const char* what;
        QByteArray item, expectedTrash;
    } cases[] = {
        {"an item on A", a.root() + "/item", a.root() + "/.Trash-" + Platform::userID()},
        {"an item on B", b.root() + "/item", b.root() + "/data/Trash"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(writeFile(c.item, "payload"));
        const Outcome outcome = Trash::move(c.item);
        ASSERT_EQ(outcome.kind, Outcome::Kind::trashed) << qPrintable(outcome.message);
        EXPECT_EQ(outcome.trashedPath, c.expectedTrash + "/files/item");
        EXPECT_EQ(readFile(outcome.trashedPath), "payload");
        if (c.item.startsWith(a.root())) {
            // For A's item nothing may be created under B's data folder, not even a Trash.
            EXPECT_EQ(folderEntries(b.root() + "/data"), QList<QByteArray>());
        }
    }
}

// A Trash folder made by someone else's tool, or by hand, open to everyone:
// the first move makes it, and its files and info folders, the user's alone
// before anything moves in.
TEST(TrashHome, ALooseTrashThatAlreadyExistsIsMadePrivateBeforeTheMove) {
    const QByteArray uid = Platform::userID();
    const struct {
        const char* what;
        bool onVolume;
        QByteArray trash; // relative to the data folder, or to the volume's top
    } cases[] = {
        {"the home Trash", false, "Trash"},
        {"$topdir/.Trash-$uid", true, ".Trash-" + uid},
        {"$topdir/.Trash/$uid", true, ".Trash/" + uid},
    };
    QStringList notRun;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TrashSandbox sandbox;
        std::unique_ptr<ScratchVolume> volume;
        if (c.onVolume) {
            volume = std::make_unique<ScratchVolume>(sandbox.base() + "/volume");
            if (!volume->available()) {
                notRun.append(QString::fromUtf8(c.what) + ": " + volume->problem());
                continue;
            }
            if (c.trash.startsWith(".Trash/")) {
                // The shared .Trash needs the sticky bit; chmod sets 01777 because mkdir's mode is
                // reduced by the umask.
                ASSERT_EQ(mkdir((volume->root() + "/.Trash").constData(), 0777), 0);
                ASSERT_EQ(chmod((volume->root() + "/.Trash").constData(), 01777), 0);
            }
        }
        const QByteArray base = c.onVolume ? volume->root() : sandbox.dataHome();
        const QByteArray trash = base + '/' + c.trash;
        // mkpath also creates the Trash folder itself and, for .Trash-uid, nothing above the
        // volume root.
        for (const QByteArray& folder : {trash + "/files", trash + "/info"}) {
            ASSERT_TRUE(QDir().mkpath(QFile::decodeName(folder)));
        }
        // All three folders are opened to 0755 so the move has to tighten each one.
        for (const QByteArray& folder : {trash, trash + "/files", trash + "/info"})
            ASSERT_EQ(chmod(folder.constData(), 0755), 0);
        // The item sits in a 0700 folder, so leaving it in a 0755 Trash would let others read it.
        const QByteArray privateFolder = base + "/private";
        ASSERT_EQ(mkdir(privateFolder.constData(), 0700), 0);
        ASSERT_TRUE(writeFile(privateFolder + "/item", "secret"));

        const Outcome outcome = Trash::move(privateFolder + "/item");
        ASSERT_EQ(outcome.kind, Outcome::Kind::trashed) << qPrintable(outcome.message);
        EXPECT_EQ(outcome.trashedPath, trash + "/files/item");
        for (const QByteArray& folder : {trash, trash + "/files", trash + "/info"})
            EXPECT_EQ(modeOf(folder), 0700u) << folder.constData();
    }
    if (!notRun.isEmpty())
        GTEST_SKIP() << "not run: " << qPrintable(notRun.join(QStringLiteral("; ")));
}
