#include "platform/PathText.h"
#include "platform/Trash.h"

#include "TrashSandbox.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QStandardPaths>

#include <algorithm>
#include <sys/stat.h>
#include <unistd.h>

using Platform::Trash::Outcome;
namespace Trash = Platform::Trash;

// Other tools that share the Trash must list what we trashed and put it back
// exactly where it was.

namespace {

struct Trashed {
    QByteArray original, trashedPath;
};

Trashed trashNew(const QByteArray& path, const QByteArray& content) {
    EXPECT_TRUE(writeFile(path, content)) << path.constData();
    const Outcome outcome = Trash::move(path);
    EXPECT_EQ(outcome.kind, Outcome::Kind::trashed) << qPrintable(outcome.message);
    return {path, outcome.trashedPath};
}

void expectBackInPlace(const Trashed& item, const QByteArray& content) {
    EXPECT_EQ(readFile(item.original), content) << item.original.constData();
    EXPECT_FALSE(pathExists(item.trashedPath));
    EXPECT_FALSE(pathExists(infoFileOf(item.trashedPath)));
}

bool haveTool(const char* name) {
    return !QStandardPaths::findExecutable(QString::fromLatin1(name)).isEmpty();
}

// trash-cli handles names that are valid UTF-8; it shows other bytes as U+FFFD
// and restores to that changed name (its own trash-put refuses such names), so
// they are left to the gio case.
void expectTrashCliRestores(const TrashSandbox& sandbox, const QList<Trashed>& items) {
    const ToolRun list = runTool(QStringLiteral("trash-list"), {}, {}, sandbox.toolEnvironment());
    ASSERT_TRUE(list.started);
    EXPECT_EQ(list.exitCode, 0) << list.err.constData();
    for (const Trashed& item : items) {
        QByteArray date = readTrashInfo(infoFileOf(item.trashedPath)).dateLine.mid(13);
        EXPECT_TRUE(list.out.contains(date.replace('T', ' ') + ' ' + item.original + '\n'))
            << list.out.constData();
    }
    // trash-restore offers what was trashed from under the given path and reads
    // the number of the entry to restore from its standard input.
    for (const Trashed& item : items) {
        const ToolRun restore =
            runTool(QStringLiteral("trash-restore"), {QString::fromUtf8(item.original)}, "0\n",
                    sandbox.toolEnvironment());
        EXPECT_EQ(restore.exitCode, 0) << restore.err.constData();
        EXPECT_TRUE(restore.out.contains("[0..0]")) << restore.out.constData();
        expectBackInPlace(item, baseName(item.original));
    }
}

// How gio shows a path: bytes outside printable ASCII as \xNN.
QByteArray gioShown(const QByteArray& path) {
    QByteArray out;
    for (const char ch : path) {
        const auto c = static_cast<unsigned char>(ch);
        if (c < 0x20 || c >= 0x7F)
            out += "\\x" + QByteArray::number(c, 16).rightJustified(2, '0');
        else
            out += ch;
    }
    return out;
}

ToolRun gio(const TrashSandbox& sandbox, const QStringList& arguments) {
    // gio reaches the Trash through gvfs, which needs a session bus of its own.
    return runTool(
        QStringLiteral("dbus-run-session"),
        QStringList{QStringLiteral("--"), QStringLiteral("gio"), QStringLiteral("trash")} +
            arguments,
        {}, sandbox.toolEnvironment());
}

} // namespace

TEST(TrashInterop, TrashCliListsAndRestoresHomeItems) {
    if (!haveTool("trash-list") || !haveTool("trash-restore"))
        GTEST_SKIP() << "trash-cli is not installed (scripts/install-deps installs it)";
    TrashSandbox sandbox;
    QList<Trashed> items;
    for (const QByteArray name : {"with space", "100%", "line\nfeed", "caf\xC3\xA9"})
        items.append(trashNew(sandbox.work() + '/' + name, name));
    expectTrashCliRestores(sandbox, items);
}

TEST(TrashInterop, TrashCliListsAndRestoresItemsOfAnotherVolume) {
    if (!haveTool("trash-list") || !haveTool("trash-restore"))
        GTEST_SKIP() << "trash-cli is not installed (scripts/install-deps installs it)";
    TrashSandbox sandbox;
    ScratchVolume volume(sandbox.base() + "/volume");
    if (!volume.available())
        GTEST_SKIP() << qPrintable(volume.problem());
    ASSERT_TRUE(QDir().mkpath(QFile::decodeName(volume.root() + "/d d")));
    QList<Trashed> items;
    for (const QByteArray name : {"d d/x%y", "top\nlevel"})
        items.append(trashNew(volume.root() + '/' + name, baseName(name)));
    for (const Trashed& item : items)
        ASSERT_TRUE(item.trashedPath.startsWith(volume.root() + "/.Trash-"));
    expectTrashCliRestores(sandbox, items);
}

// gio lists every name, also bytes that are not UTF-8. Its restore writes the
// \xNN display form as the name for anything outside printable ASCII (also
// for items gio trashed itself), so only printable names are restored here.
// gio does not look into Trash folders on tmpfs volumes, which GLib counts as
// system mounts; the volume case is covered by trash-cli above.
TEST(TrashInterop, GioListsHomeItemsAndRestoresThem) {
    if (!haveTool("gio") || !haveTool("dbus-run-session"))
        GTEST_SKIP() << "gio or dbus-run-session is missing (scripts/install-deps installs them)";
    TrashSandbox sandbox;
    QList<Trashed> items;
    for (const QByteArray name : {"with space", "100%", "line\nfeed", "bad\xFF\xFE", "caf\xC3\xA9"})
        items.append(trashNew(sandbox.work() + '/' + name, name));

    const ToolRun list = gio(sandbox, {QStringLiteral("--list")});
    ASSERT_TRUE(list.started);
    if (list.err.contains("Operation not supported"))
        GTEST_SKIP()
            << "gio cannot reach the Trash without gvfs (scripts/install-deps installs it)";
    EXPECT_EQ(list.exitCode, 0) << list.err.constData();
    QStringList restorable;
    for (const Trashed& item : items) {
        const QByteArray shown = gioShown(item.original);
        const QList<QByteArray> lines = list.out.split('\n');
        const auto line = std::find_if(lines.begin(), lines.end(), [&](const QByteArray& l) {
            return l.endsWith('\t' + shown);
        });
        ASSERT_NE(line, lines.end()) << shown.constData() << "\n" << list.out.constData();
        if (shown == item.original)
            restorable.append(QString::fromLatin1(line->left(line->indexOf('\t'))));
    }
    ASSERT_EQ(restorable.size(), 2);

    const ToolRun restore = gio(sandbox, QStringList{QStringLiteral("--restore")} + restorable);
    EXPECT_EQ(restore.exitCode, 0) << restore.err.constData();
    for (const Trashed& item : items.mid(0, 2))
        expectBackInPlace(item, baseName(item.original));
}

namespace {

// Asks to move something inside a Trash: refused with the item's own name,
// and neither folder of that Trash changes.
void expectAlreadyInTheTrash(const QByteArray& trashRoot, const QByteArray& item) {
    SCOPED_TRACE(item.constData());
    const QList<QByteArray> files = folderEntries(trashRoot + "/files");
    const QList<QByteArray> info = folderEntries(trashRoot + "/info");
    const Outcome outcome = Trash::move(item);
    EXPECT_EQ(outcome.kind, Outcome::Kind::failed);
    EXPECT_EQ(
        outcome.message,
        QStringLiteral("“%1” is already in the Trash.").arg(QFile::decodeName(baseName(item))));
    EXPECT_TRUE(pathExists(item));
    EXPECT_EQ(folderEntries(trashRoot + "/files"), files);
    EXPECT_EQ(folderEntries(trashRoot + "/info"), info);
}

} // namespace

TEST(TrashInterop, NothingInsideTheHomeTrashMovesAndThePeersStillListIt) {
    if (!haveTool("trash-list") || !haveTool("trash-restore"))
        GTEST_SKIP() << "trash-cli is not installed (scripts/install-deps installs it)";
    TrashSandbox sandbox;
    const QList<Trashed> items = {trashNew(sandbox.work() + "/first", "first"),
                                  trashNew(sandbox.work() + "/second", "second")};
    const QByteArray trash = sandbox.homeTrash();
    for (const QByteArray& inside : {trash + "/info", trash + "/files", items[0].trashedPath,
                                     infoFileOf(items[1].trashedPath), trash + "/files/../info"})
        expectAlreadyInTheTrash(trash, inside);

    const ToolRun list = gio(sandbox, {QStringLiteral("--list")});
    if (haveTool("gio") && haveTool("dbus-run-session") &&
        !list.err.contains("Operation not supported")) {
        EXPECT_EQ(list.exitCode, 0) << list.err.constData();
        const QList<QByteArray> lines = list.out.split('\n');
        for (const Trashed& item : items) {
            EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [&](const QByteArray& l) {
                return l.endsWith('\t' + item.original);
            })) << list.out.constData();
        }
    }
    expectTrashCliRestores(sandbox, items);
}

TEST(TrashInterop, NothingInsideAVolumesTrashMovesAndTrashCliStillListsIt) {
    if (!haveTool("trash-list") || !haveTool("trash-restore"))
        GTEST_SKIP() << "trash-cli is not installed (scripts/install-deps installs it)";
    for (const bool shared : {false, true}) {
        SCOPED_TRACE(shared ? "$topdir/.Trash/$uid" : "$topdir/.Trash-$uid");
        TrashSandbox sandbox;
        ScratchVolume volume(sandbox.base() + "/volume");
        if (!volume.available())
            GTEST_SKIP() << qPrintable(volume.problem());
        if (shared) {
            ASSERT_EQ(mkdir((volume.root() + "/.Trash").constData(), 0777), 0);
            ASSERT_EQ(chmod((volume.root() + "/.Trash").constData(), 01777), 0);
        }
        const QList<Trashed> items = {trashNew(volume.root() + "/first", "first"),
                                      trashNew(volume.root() + "/second", "second")};
        const QByteArray files = items[0].trashedPath.left(items[0].trashedPath.lastIndexOf('/'));
        const QByteArray trash = files.left(files.lastIndexOf('/'));
        ASSERT_EQ(trash, volume.root() + (shared ? "/.Trash/" : "/.Trash-") + Platform::userID());
        for (const QByteArray& inside : {trash + "/info", files, items[1].trashedPath})
            expectAlreadyInTheTrash(trash, inside);
        expectTrashCliRestores(sandbox, items);
    }
}
