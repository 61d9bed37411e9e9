/*
 * Checks that Trash::move, for an item on a separately mounted scratch volume, picks the right
 * Trash folder at the top of that volume or refuses with a clear message, and leaves the home
 * Trash absent. Each case builds a fresh TrashSandbox and ScratchVolume, prepares the volume's
 * top, writes an item whose path needs escaping, moves it, then inspects the outcome's kind and
 * message, the trashed path and its content, the root's mode and the info file. The permission
 * test needs root and runs the move as the unprivileged user. Each test skips when the volume
 * cannot be set up.
 */
#include "platform/PathText.h"
#include "platform/Trash.h"

#include "TrashSandbox.h"

#include <gtest/gtest.h>

#include <QDir>

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

using Platform::Trash::Outcome;
namespace Trash = Platform::Trash;

// Items on another file system than the home Trash go to a Trash folder at
// the top of their own file system; a tmpfs mounted by the test stands in for it.

namespace {

// One scenario for choosing the Trash at the top: a label for SCOPED_TRACE, a step that lays out
// the top folder before the item exists, and the Trash root expected under the top.
struct VolumeCase {
    const char* what;
    std::function<void(const QByteArray& top)> prepare;
    QByteArray expectedRoot; // relative to the top; empty: the move must fail
};

} // namespace

// The private root is .Trash-<uid>; the shared root is the user's own folder inside a sticky
// .Trash.
TEST(TrashVolume, ChoosesTheSharedOrThePrivateTrashAtTheTop) {
    // For a user id u these are ".Trash-u" and ".Trash/u", both relative to the top of the volume.
    const QByteArray ownTrash = ".Trash-" + Platform::userID();
    const QByteArray sharedTrash = ".Trash/" + Platform::userID();
    const VolumeCase cases[] = {
        {"no Trash yet", [](const QByteArray&) {}, ownTrash},
        {"a sticky .Trash",
         [](const QByteArray& top) {
             mkdir((top + "/.Trash").constData(), 0777);
             // mkdir's mode is reduced by the umask, so chmod sets 01777, world-writable plus
             // sticky, explicitly.
             chmod((top + "/.Trash").constData(), 01777);
         },
         sharedTrash},
        {".Trash without the sticky bit",
         [](const QByteArray& top) {
             mkdir((top + "/.Trash").constData(), 0777);
             // World-writable but not sticky, so the shared Trash must be passed over for the
             // private one.
             chmod((top + "/.Trash").constData(), 0777);
         },
         ownTrash},
        {".Trash is a link to a sticky folder",
         [](const QByteArray& top) {
             mkdir((top + "/elsewhere").constData(), 0777);
             chmod((top + "/elsewhere").constData(), 01777);
             // The sticky folder is reached only through a relative symlink named .Trash; the
             // expected private root shows that a linked .Trash is not used.
             symlink("elsewhere", (top + "/.Trash").constData());
         },
         ownTrash},
        {"the user's folder in .Trash belongs to someone else",
         [](const QByteArray& top) {
             mkdir((top + "/.Trash").constData(), 0777);
             chmod((top + "/.Trash").constData(), 01777);
             mkdir((top + "/.Trash/" + Platform::userID()).constData(), 0700);
             // The user's folder inside a proper sticky .Trash is handed to uid 65534, so it must
             // not be used and the private root is chosen instead.
             chown((top + "/.Trash/" + Platform::userID()).constData(), 65534, 65534);
         },
         ownTrash},
        {".Trash-uid is a link",
         [](const QByteArray& top) {
             mkdir((top + "/elsewhere").constData(), 0700);
             // The private Trash name is a symlink to a real folder and there is no .Trash to fall
             // back on, so the move must fail; the failure branch then checks that nothing was put
             // into elsewhere.
             symlink("elsewhere", (top + "/.Trash-" + Platform::userID()).constData());
         },
         {}},
        {".Trash-uid belongs to someone else",
         [](const QByteArray& top) {
             const QByteArray own = top + "/.Trash-" + Platform::userID();
             mkdir(own.constData(), 0700);
             // A private Trash owned by another uid is refused, and with no .Trash either the move
             // has nowhere to go.
             chown(own.constData(), 65534, 65534);
         },
         {}},
    };
    for (const VolumeCase& c : cases) {
        SCOPED_TRACE(c.what);
        TrashSandbox sandbox;
        ScratchVolume volume(sandbox.base() + "/volume");
        // GTEST_SKIP returns from the whole test, so the remaining cases are skipped too, with
        // volume.problem() as the reason.
        if (!volume.available())
            GTEST_SKIP() << qPrintable(volume.problem());
        const QByteArray top = volume.root();
        c.prepare(top);
        ASSERT_EQ(mkdir((top + "/sub dir").constData(), 0755), 0);
        // The folder name holds a space and the file name a percent sign and a newline, so the
        // info file's Path= line must encode all three.
        const QByteArray item = top + "/sub dir/x%y\n";
        ASSERT_TRUE(writeFile(item, "payload"));

        const Outcome outcome = Trash::move(item);
        // Whether the move succeeds or fails, an item on another volume must not create the home
        // Trash.
        EXPECT_FALSE(pathExists(sandbox.homeTrash()));
        // An empty expected root marks a refusal: the move fails with a message naming it, and the
        // item keeps its content in place.
        if (c.expectedRoot.isEmpty()) {
            EXPECT_EQ(outcome.kind, Outcome::Kind::failed);
            EXPECT_TRUE(outcome.message.contains(QStringLiteral("No Trash can be used")))
                << qPrintable(outcome.message);
            EXPECT_EQ(readFile(item), "payload");
            EXPECT_EQ(folderEntries(top + "/elsewhere"), QList<QByteArray>());
            continue;
        }
        ASSERT_EQ(outcome.kind, Outcome::Kind::trashed) << qPrintable(outcome.message);
        const QByteArray root = top + '/' + c.expectedRoot;
        EXPECT_EQ(outcome.trashedPath, root + "/files/x%y\n");
        EXPECT_EQ(readFile(outcome.trashedPath), "payload");
        // Whichever root was chosen, it must end up with mode 0700.
        EXPECT_EQ(modeOf(root), 0700u);
        // The recorded path is relative to the top of the volume.
        const TrashInfoFile info = readTrashInfo(infoFileOf(outcome.trashedPath));
        // The path starts at "sub dir" rather than at the mount point, and the space, percent and
        // newline become %20, %25 and %0A.
        EXPECT_EQ(info.pathLine, "Path=sub%20dir/x%25y%0A");
    }
}

// Mounts the volume as root, then runs the move as the unprivileged user, uid 65534 going by the
// paths checked below. Without a shared .Trash the move must fail with EACCES in its message; with
// a sticky .Trash it lands in .Trash/65534.
TEST(TrashVolume, AUserWhoCannotCreateATrashThereGetsAClearFailure) {
    if (!runningAsRoot())
        GTEST_SKIP() << "mounting a volume for this case needs root";
    const struct {
        bool sharedTrash;
        Outcome::Kind expected;
    } cases[] = {{false, Outcome::Kind::failed}, {true, Outcome::Kind::trashed}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sharedTrash ? "with a shared .Trash" : "without a shared .Trash");
        TrashSandbox sandbox;
        ScratchVolume volume(sandbox.base() + "/volume");
        if (!volume.available())
            GTEST_SKIP() << qPrintable(volume.problem());
        const QByteArray top = volume.root();
        if (c.sharedTrash) {
            ASSERT_EQ(mkdir((top + "/.Trash").constData(), 0777), 0);
            ASSERT_EQ(chmod((top + "/.Trash").constData(), 01777), 0);
        }
        ASSERT_EQ(mkdir((top + "/mine").constData(), 0755), 0);
        ASSERT_TRUE(writeFile(top + "/mine/item", "stays"));
        // The item's folder and the sandbox's data home are handed to the unprivileged user, who
        // runs the move below.
        giveToUnprivilegedUser(top + "/mine");
        ASSERT_EQ(mkdir(sandbox.dataHome().constData(), 0755), 0);
        giveToUnprivilegedUser(sandbox.dataHome());

        // An empty result means privileges could not be dropped; the test then skips rather than
        // judging a move that ran as root.
        const auto outcome = asUnprivilegedUser([&] { return Trash::move(top + "/mine/item"); });
        if (!outcome)
            GTEST_SKIP() << "could not drop privileges to run the permission cases";
        EXPECT_EQ(outcome->kind, c.expected) << qPrintable(outcome->message);
        if (c.expected == Outcome::Kind::failed) {
            EXPECT_TRUE(
                outcome->message.contains(QStringLiteral("No Trash can be used on the volume")))
                << qPrintable(outcome->message);
            // The message must also carry the system's text for EACCES.
            EXPECT_TRUE(outcome->message.contains(systemText(EACCES)))
                << qPrintable(outcome->message);
            EXPECT_EQ(readFile(top + "/mine/item"), "stays");
            // The failed attempt must leave no private Trash for uid 65534 behind.
            EXPECT_FALSE(pathExists(top + "/.Trash-65534"));
        } else {
            EXPECT_EQ(readFile(top + "/.Trash/65534/files/item"), "stays");
        }
    }
}

// Moving a mount point itself must fail with a message about a mounted volume and leave the folder
// in place.
TEST(TrashVolume, AMountedFolderItselfIsNotMoved) {
    TrashSandbox sandbox;
    ScratchVolume volume(sandbox.work() + "/mounted");
    if (!volume.available())
        GTEST_SKIP() << qPrintable(volume.problem());
    const Outcome outcome = Trash::move(volume.root());
    EXPECT_EQ(outcome.kind, Outcome::Kind::failed);
    EXPECT_TRUE(outcome.message.contains(QStringLiteral("mounted volume")))
        << qPrintable(outcome.message);
    EXPECT_TRUE(pathExists(volume.root()));
}
