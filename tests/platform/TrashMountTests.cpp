#include "platform/PathText.h"
#include "platform/Trash.h"

#include "TrashSandbox.h"

#include <gtest/gtest.h>

#include <QDir>

#include <functional>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

using DiskCore::NodeKind;
using Platform::Trash::Item;
using Platform::Trash::Outcome;
namespace Trash = Platform::Trash;

// Bind mounts inside a scanned folder: the Trash of an item is chosen by the
// mount that holds it, and the top of a mount is never moved.

// An item that is itself the top of a mount is refused before any Trash
// folder is made: a bind mount of a folder of the same volume, and one of a
// file from another volume.
TEST(TrashMount, AnItemThatIsTheTopOfAMountIsRefused) {
    const struct {
        const char* what;
        NodeKind kind;
        bool fromOtherVolume;
    } cases[] = {{"a bind-mounted folder", NodeKind::directory, false},
                 {"a file bind-mounted from another volume", NodeKind::file, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TrashSandbox sandbox;
        const QByteArray scan = sandbox.work() + "/scan", item = scan + "/bound";
        ASSERT_EQ(mkdir(scan.constData(), 0755), 0);
        std::unique_ptr<ScratchVolume> volume;
        QByteArray source = sandbox.work() + "/other";
        if (c.fromOtherVolume) {
            volume = std::make_unique<ScratchVolume>(sandbox.base() + "/volume");
            if (!volume->available())
                GTEST_SKIP() << qPrintable(volume->problem());
            source = volume->root() + "/secret";
            ASSERT_TRUE(writeFile(source, "kept"));
            ASSERT_TRUE(writeFile(item, {}));
        } else {
            ASSERT_EQ(mkdir(source.constData(), 0755), 0);
            ASSERT_TRUE(writeFile(source + "/inside", "kept"));
            ASSERT_EQ(mkdir(item.constData(), 0755), 0);
        }
        const BindMount bound(source, item);
        if (!bound.available())
            GTEST_SKIP() << qPrintable(bound.problem());

        const int descriptors = openDescriptorCount();
        const Outcome outcome = Trash::move(Item{scan, {"bound"}, c.kind, identityOf(scan)});
        EXPECT_EQ(openDescriptorCount(), descriptors);
        EXPECT_EQ(outcome.kind, Outcome::Kind::failed);
        EXPECT_EQ(outcome.message,
                  QStringLiteral("“%1” is the top of a mounted volume and can’t be moved to the "
                                 "Trash.")
                      .arg(QFile::decodeName(item)));
        EXPECT_EQ(readFile(c.fromOtherVolume ? item : item + "/inside"), "kept");
        EXPECT_EQ(folderEntries(scan), QList<QByteArray>{"bound"});
        EXPECT_FALSE(pathExists(sandbox.dataHome()));
        if (volume) {
            EXPECT_EQ(folderEntries(volume->root()), QList<QByteArray>{"secret"});
        }
    }
}

// real/sub/x is scanned through a bind mount of real at bound, on the same
// volume as the home Trash. The home Trash cannot take it (a rename never
// crosses mounts); the Trash at the top of the bind mount does, and records
// the path from that top.
TEST(TrashMount, AnItemBelowABindMountOfTheHomeVolumeGoesToThatMountsTrash) {
    TrashSandbox sandbox;
    const QByteArray real = sandbox.work() + "/real", bound = sandbox.work() + "/bound";
    ASSERT_TRUE(QDir().mkpath(QFile::decodeName(real + "/sub")));
    ASSERT_TRUE(writeFile(real + "/sub/x", "x"));
    ASSERT_EQ(mkdir(bound.constData(), 0755), 0);
    const BindMount mount(real, bound);
    if (!mount.available())
        GTEST_SKIP() << qPrintable(mount.problem());

    for (const QByteArray& root : {bound, bound + "/sub"}) {
        SCOPED_TRACE(root.constData());
        ASSERT_TRUE(writeFile(real + "/sub/x", "x"));
        const QByteArrayList names =
            root == bound ? QByteArrayList{"sub", "x"} : QByteArrayList{"x"};
        const Outcome outcome = Trash::move(Item{root, names, NodeKind::file, identityOf(root)});
        ASSERT_EQ(outcome.kind, Outcome::Kind::trashed) << qPrintable(outcome.message);
        const QByteArray trash = bound + "/.Trash-" + Platform::userID();
        EXPECT_TRUE(outcome.trashedPath.startsWith(trash + "/files/x"))
            << outcome.trashedPath.constData();
        EXPECT_EQ(readFile(outcome.trashedPath), "x");
        EXPECT_EQ(readTrashInfo(infoFileOf(outcome.trashedPath)).pathLine, "Path=sub/x");
        EXPECT_EQ(modeOf(trash), 0700u);
        EXPECT_FALSE(pathExists(sandbox.dataHome()));
    }
}

// proj/sub is the mount point of another volume; proj is seen directly, or
// through a bind mount of the folder above it that does not show the volume
// (a rename of proj there carries the volume along all the same). Moving proj
// is refused before anything is made.
TEST(TrashMount, AFolderThatHoldsAMountedVolumeIsRefused) {
    const struct {
        const char* what;
        bool throughBind;
    } cases[] = {{"seen directly", false}, {"seen through a bind mount", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TrashSandbox sandbox;
        const QByteArray real = sandbox.work() + "/real", bound = sandbox.work() + "/bound";
        ASSERT_TRUE(QDir().mkpath(QFile::decodeName(real + "/proj/sub")));
        ASSERT_TRUE(writeFile(real + "/proj/file", "kept"));
        const ScratchVolume volume(real + "/proj/sub");
        if (!volume.available())
            GTEST_SKIP() << qPrintable(volume.problem());
        ASSERT_TRUE(writeFile(volume.root() + "/on-the-volume", "kept"));
        ASSERT_EQ(mkdir(bound.constData(), 0755), 0);
        std::unique_ptr<BindMount> bind;
        if (c.throughBind) {
            bind = std::make_unique<BindMount>(real, bound); // not recursive
            if (!bind->available())
                GTEST_SKIP() << qPrintable(bind->problem());
            ASSERT_FALSE(pathExists(bound + "/proj/sub/on-the-volume"));
        }
        const QByteArray scan = c.throughBind ? bound : real;

        const int descriptors = openDescriptorCount();
        const Outcome outcome =
            Trash::move(Item{scan, {"proj"}, NodeKind::directory, identityOf(scan)});
        EXPECT_EQ(openDescriptorCount(), descriptors);
        EXPECT_EQ(outcome.kind, Outcome::Kind::failed);
        EXPECT_EQ(outcome.message,
                  QStringLiteral("“%1” holds the mounted volume “%2” and can’t be moved to the "
                                 "Trash.")
                      .arg(QFile::decodeName(scan + "/proj"), QFile::decodeName(volume.root())))
            << qPrintable(outcome.message);
        EXPECT_EQ(readFile(real + "/proj/file"), "kept");
        EXPECT_EQ(readFile(volume.root() + "/on-the-volume"), "kept");
        EXPECT_FALSE(pathExists(sandbox.dataHome()));
        EXPECT_FALSE(pathExists(scan + "/.Trash-" + Platform::userID()));
    }
}

// The home is seen a second time through a bind mount. Its data folder, the
// folders above it and the home Trash itself, reached that way, still hold
// the home Trash; an item trashed before is still in the Trash.
TEST(TrashMount, ABindMountDoesNotHideTheHomeTrash) {
    TrashSandbox sandbox;
    const ScopedEnvironment dataHome("XDG_DATA_HOME",
                                     (sandbox.home() + "/.local/share").toStdString());
    ASSERT_TRUE(writeFile(sandbox.home() + "/first", "first"));
    const Outcome first = Trash::move(sandbox.home() + "/first");
    ASSERT_EQ(first.kind, Outcome::Kind::trashed) << qPrintable(first.message);
    const QByteArray view = sandbox.work() + "/view";
    ASSERT_EQ(mkdir(view.constData(), 0755), 0);
    const BindMount bind(sandbox.home(), view);
    if (!bind.available())
        GTEST_SKIP() << qPrintable(bind.problem());

    const QString holds = QStringLiteral("holds the Trash itself and can’t be moved to it.");
    const struct {
        QByteArrayList names;
        NodeKind kind;
        QString expected;
    } cases[] = {
        {{".local"}, NodeKind::directory, QStringLiteral("“%1/.local” ") + holds},
        {{".local", "share", "Trash"},
         NodeKind::directory,
         QStringLiteral("“%1/.local/share/Trash” ") + holds},
        {{".local", "share", "Trash", "files", "first"},
         NodeKind::file,
         QStringLiteral("“first” is already in the Trash.")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.names.join('/').constData());
        const Outcome outcome = Trash::move(Item{view, c.names, c.kind, identityOf(view)});
        EXPECT_EQ(outcome.kind, Outcome::Kind::failed);
        EXPECT_EQ(outcome.message, c.expected.arg(QFile::decodeName(view)))
            << qPrintable(outcome.message);
        EXPECT_EQ(folderEntries(sandbox.home() + "/.local/share/Trash/files"),
                  QList<QByteArray>{"first"});
        EXPECT_FALSE(pathExists(view + "/.Trash-" + Platform::userID()));
    }
}
