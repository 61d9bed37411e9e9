#include "platform/Trash.h"

#include "TrashSandbox.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QDir>
#include <QRegularExpression>

#include <cerrno>
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

using Platform::Trash::Outcome;
namespace Trash = Platform::Trash;

namespace {

// The info file of a trashed item names its original place exactly, in the
// escaped form, with a local deletion time of a moment ago.
void expectInfoFile(const QByteArray& trashedPath, const QByteArray& recordedPath,
                    const QByteArray& escapedTail) {
    const TrashInfoFile info = readTrashInfo(infoFileOf(trashedPath));
    EXPECT_EQ(info.lineCount, 3);
    EXPECT_EQ(info.header, "[Trash Info]");
    ASSERT_TRUE(info.pathLine.startsWith("Path="));
    const QByteArray escaped = info.pathLine.mid(5);
    EXPECT_TRUE(escaped.endsWith(escapedTail)) << escaped.constData();
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^[A-Za-z0-9/%._~-]*$"))
                    .match(QString::fromLatin1(escaped))
                    .hasMatch())
        << escaped.constData();
    EXPECT_EQ(QByteArray::fromPercentEncoding(escaped), recordedPath);

    ASSERT_TRUE(info.dateLine.startsWith("DeletionDate=")) << info.dateLine.constData();
    const QString dateText = QString::fromLatin1(info.dateLine.mid(13));
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d$"))
                    .match(dateText)
                    .hasMatch())
        << qPrintable(dateText);
    const QDateTime date = QDateTime::fromString(dateText, Qt::ISODate);
    EXPECT_LE(std::abs(date.secsTo(QDateTime::currentDateTime())), 120) << qPrintable(dateText);
}

} // namespace

TEST(Trash, OddNamesGoToThePrivateHomeTrashAndAreRecordedExactly) {
    TrashSandbox sandbox;
    const QByteArray longUtf8 = QByteArray("\xC3\xA9").repeated(127) + "x"; // 255 bytes
    const struct {
        QByteArray name;
        QByteArray escapedTail;
    } cases[] = {
        {"plain.txt", "/plain.txt"},
        {"with space", "/with%20space"},
        {"100%", "/100%25"},
        {"line\nfeed", "/line%0Afeed"},
        {"bad\xFF\xFE", "/bad%FF%FE"},
        {"caf\xC3\xA9 & (1)", "/caf%C3%A9%20%26%20%281%29"},
        {QByteArray(255, 'n'), "/" + QByteArray(255, 'n')},
        {longUtf8, QByteArray("%C3%A9").repeated(127) + "x"},
        // Too long, and no character boundary to shorten it at.
        {'A' + QByteArray(249, '\x80'), "/A" + QByteArray("%80").repeated(249)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name.toPercentEncoding().constData());
        const QByteArray item = sandbox.work() + '/' + c.name;
        ASSERT_TRUE(writeFile(item, c.name));

        const Outcome outcome = Trash::move(item);
        ASSERT_EQ(outcome.kind, Outcome::Kind::trashed) << qPrintable(outcome.message);
        EXPECT_FALSE(pathExists(item));
        EXPECT_TRUE(outcome.trashedPath.startsWith(sandbox.homeTrash() + "/files/"));
        EXPECT_EQ(readFile(outcome.trashedPath), c.name);
        // The info file's name must fit the file system too, and a name is
        // never shortened in the middle of a character.
        EXPECT_LE(baseName(infoFileOf(outcome.trashedPath)).size(), 255);
        if (QString::fromUtf8(c.name).toUtf8() == c.name) {
            const QByteArray kept = baseName(outcome.trashedPath);
            EXPECT_EQ(QString::fromUtf8(kept).toUtf8(), kept);
        }
        expectInfoFile(outcome.trashedPath, item, c.escapedTail);
    }
    for (const QByteArray& folder : {sandbox.dataHome(), sandbox.homeTrash(),
                                     sandbox.homeTrash() + "/files", sandbox.homeTrash() + "/info"})
        EXPECT_EQ(modeOf(folder), 0700u) << folder.constData();
}

TEST(Trash, SameNamesNeverReplaceWhatTheTrashHolds) {
    TrashSandbox sandbox;
    const QByteArray files = sandbox.homeTrash() + "/files", info = sandbox.homeTrash() + "/info";
    ASSERT_TRUE(QDir().mkpath(QFile::decodeName(files)) && QDir().mkpath(QFile::decodeName(info)));
    // Left behind by other tools: an item without info and an info without item.
    ASSERT_TRUE(writeFile(files + "/report", "orphan"));
    ASSERT_TRUE(writeFile(info + "/report.2.trashinfo", "stale"));

    QList<QByteArray> trashed;
    for (const char* folder : {"a", "b", "c"}) {
        const QByteArray item = sandbox.work() + '/' + folder + "/report";
        ASSERT_TRUE(QDir().mkpath(QFile::decodeName(sandbox.work() + '/' + folder)));
        ASSERT_TRUE(writeFile(item, folder));
        const Outcome outcome = Trash::move(item);
        ASSERT_EQ(outcome.kind, Outcome::Kind::trashed) << qPrintable(outcome.message);
        EXPECT_EQ(readFile(outcome.trashedPath), folder);
        expectInfoFile(outcome.trashedPath, item, QByteArray("/") + folder + "/report");
        trashed.append(outcome.trashedPath);
    }
    EXPECT_EQ(readFile(files + "/report"), "orphan");
    EXPECT_EQ(readFile(info + "/report.2.trashinfo"), "stale");
    EXPECT_FALSE(trashed.contains(files + "/report"));
    EXPECT_FALSE(trashed.contains(files + "/report.2"));
    EXPECT_EQ(QSet<QByteArray>(trashed.begin(), trashed.end()).size(), 3);
}

TEST(Trash, MovesTheItemItselfAndReportsMissingOnes) {
    TrashSandbox sandbox;
    const QByteArray w = sandbox.work();
    ASSERT_TRUE(QDir().mkpath(QFile::decodeName(w + "/folder/inner")));
    ASSERT_TRUE(writeFile(w + "/folder/inner/file", "deep"));
    ASSERT_TRUE(QDir().mkpath(QFile::decodeName(w + "/target")));
    ASSERT_EQ(symlink("target", (w + "/folder-link").constData()), 0);
    ASSERT_EQ(symlink("nowhere", (w + "/dangling").constData()), 0);

    // A folder goes with its contents.
    Outcome outcome = Trash::move(w + "/folder");
    ASSERT_EQ(outcome.kind, Outcome::Kind::trashed) << qPrintable(outcome.message);
    EXPECT_EQ(readFile(outcome.trashedPath + "/inner/file"), "deep");

    // Links are moved themselves; what they point to stays.
    for (const QByteArray& link : {QByteArray("folder-link"), QByteArray("dangling")}) {
        outcome = Trash::move(w + '/' + link);
        ASSERT_EQ(outcome.kind, Outcome::Kind::trashed) << qPrintable(outcome.message);
        EXPECT_FALSE(pathExists(w + '/' + link));
        EXPECT_TRUE(QFileInfo(QFile::decodeName(outcome.trashedPath)).isSymLink());
    }
    EXPECT_TRUE(pathExists(w + "/target"));

    // A relative path is taken from the current folder and recorded in full.
    ASSERT_TRUE(writeFile(w + "/relative", "r"));
    const QString previous = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(QFile::decodeName(w)));
    outcome = Trash::move("./relative");
    QDir::setCurrent(previous);
    ASSERT_EQ(outcome.kind, Outcome::Kind::trashed) << qPrintable(outcome.message);
    expectInfoFile(outcome.trashedPath, w + "/relative", "/relative");

    for (const QByteArray& missing : {w + "/never-there", w + "/no-folder/file"})
        EXPECT_EQ(Trash::move(missing).kind, Outcome::Kind::alreadyMissing) << missing.constData();
}

TEST(Trash, RefusedMovesLeaveTheItemAndNoInfoBehind) {
    const struct {
        const char* what;
        std::function<QByteArray(const TrashSandbox&)> prepare; // returns the item to move
        QString expected;
    } cases[] = {
        {"the data folder is a file",
         [](const TrashSandbox& s) {
             writeFile(s.dataHome(), "not a folder");
             writeFile(s.work() + "/item", "x");
             return s.work() + "/item";
         },
         systemText(ENOTDIR)},
        {"the info folder is a file",
         [](const TrashSandbox& s) {
             QDir().mkpath(QFile::decodeName(s.homeTrash() + "/files"));
             writeFile(s.homeTrash() + "/info", "not a folder");
             writeFile(s.work() + "/item", "x");
             return s.work() + "/item";
         },
         systemText(ENOTDIR)},
        {"the item holds the Trash",
         [](const TrashSandbox& s) {
             QDir().mkpath(QFile::decodeName(s.homeTrash() + "/info"));
             return s.dataHome();
         },
         QStringLiteral("holds the Trash")},
        {"the root folder", [](const TrashSandbox&) { return QByteArray("/"); },
         QStringLiteral("can’t be moved to the Trash")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TrashSandbox sandbox;
        const QByteArray item = c.prepare(sandbox);
        const QList<QByteArray> infoBefore = folderEntries(sandbox.homeTrash() + "/info");

        const Outcome outcome = Trash::move(item);
        EXPECT_EQ(outcome.kind, Outcome::Kind::failed);
        EXPECT_TRUE(outcome.message.contains(c.expected)) << qPrintable(outcome.message);
        EXPECT_TRUE(pathExists(item));
        EXPECT_EQ(folderEntries(sandbox.homeTrash() + "/info"), infoBefore);
    }
}

// Each case is refused, with the system's own reason, before any Trash
// folder is made: the user may not rename the item out of its folder.
TEST(Trash, PermissionFailuresGiveTheSystemTextAndKeepTheItem) {
    TrashSandbox sandbox;
    const QByteArray locked = sandbox.work() + "/locked";
    const QByteArray mine = sandbox.work() + "/mine";
    const QByteArray sticky = sandbox.work() + "/sticky";
    ASSERT_EQ(mkdir(locked.constData(), 0755), 0);
    ASSERT_EQ(mkdir(mine.constData(), 0755), 0);
    ASSERT_EQ(mkdir(sticky.constData(), 0755), 0);
    ASSERT_TRUE(writeFile(locked + "/item", "stays"));
    ASSERT_TRUE(writeFile(mine + "/item", "stays"));
    ASSERT_TRUE(writeFile(sticky + "/item", "stays"));
    giveToUnprivilegedUser(mine);
    giveToUnprivilegedUser(mine + "/item");
    ASSERT_EQ(chmod(locked.constData(), 0555), 0);
    // Anyone may add to a sticky folder, but only take out what is theirs.
    ASSERT_EQ(chmod(sticky.constData(), 01777), 0);

    // The Trash could be made: a data folder of the user's.
    const QByteArray usableData = sandbox.base() + "/usable-data";
    ASSERT_EQ(mkdir(usableData.constData(), 0755), 0);
    giveToUnprivilegedUser(usableData);
    // The data folder cannot be created at all.
    const QByteArray closedData = locked + "/data";

    const struct {
        QByteArray dataHome, item;
        QString expected;
        bool ownedByAnother; // the item must not be the mover's
    } cases[] = {
        {usableData, locked + "/item", systemText(EACCES), false},
        {usableData, sticky + "/item", systemText(EPERM), true},
        {closedData, mine + "/item", QStringLiteral("can’t be created: ") + systemText(EACCES),
         false},
    };
    bool skipped = false;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.item.constData());
        // Only root makes the item another user's; a user's own item leaves
        // a sticky folder freely.
        if (c.ownedByAnother && !runningAsRoot()) {
            skipped = true;
            continue;
        }
        const ScopedEnvironment dataHome("XDG_DATA_HOME", c.dataHome.toStdString());
        const auto outcome = asUnprivilegedUser([&] { return Trash::move(c.item); });
        if (!outcome)
            GTEST_SKIP() << "could not drop privileges to run the permission cases";
        EXPECT_EQ(outcome->kind, Outcome::Kind::failed);
        EXPECT_TRUE(outcome->message.contains(c.expected)) << qPrintable(outcome->message);
        EXPECT_EQ(readFile(c.item), "stays");
        EXPECT_FALSE(pathExists(c.dataHome + "/Trash"));
    }
    chmod(locked.constData(), 0755);
    if (skipped)
        GTEST_SKIP() << "the sticky folder's case needs root, to move as a user who does not "
                        "own the item";
}

namespace {

// Sets the immutable attribute on a file for one scope: not even root may
// change it or what a folder holds. Needs root and a file system that keeps
// the attribute.
class Immutable {
public:
    explicit Immutable(const QByteArray& path) : path_(path) { set_ = change(true); }
    ~Immutable() {
        if (set_)
            change(false);
    }
    Immutable(const Immutable&) = delete;
    Immutable& operator=(const Immutable&) = delete;

    bool isSet() const { return set_; }

private:
    bool change(bool on) const {
        const int fd = open(path_.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd < 0)
            return false;
        int flags = 0;
        bool done = ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
        flags = on ? flags | FS_IMMUTABLE_FL : flags & ~FS_IMMUTABLE_FL;
        done = done && ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
        close(fd);
        return done;
    }

    QByteArray path_;
    bool set_ = false;
};

} // namespace

// The Trash's own files or info folder cannot be written: the report names the
// Trash folder, with the system's reason, does not blame the item, and leaves
// no info file behind.
TEST(Trash, AFailureInsideTheTrashNamesTheTrashFolder) {
    for (const char* locked : {"info", "files"}) {
        SCOPED_TRACE(locked);
        TrashSandbox sandbox;
        const QByteArray trash = sandbox.homeTrash();
        ASSERT_TRUE(writeFile(sandbox.work() + "/item", "stays"));
        for (const QByteArray& folder :
             {sandbox.dataHome(), trash, trash + "/files", trash + "/info"})
            ASSERT_EQ(mkdir(folder.constData(), 0700), 0);
        const Immutable immutable(trash + '/' + locked);
        if (!immutable.isSet())
            GTEST_SKIP() << "cannot make a folder immutable here (it takes root and ext4, "
                            "btrfs, xfs or tmpfs)";

        const Outcome outcome = Trash::move(sandbox.work() + "/item");
        EXPECT_EQ(outcome.kind, Outcome::Kind::failed);
        EXPECT_EQ(outcome.message, QStringLiteral("The Trash folder “%1” can’t be written: %2")
                                       .arg(QFile::decodeName(trash), systemText(EPERM)))
            << qPrintable(outcome.message);
        EXPECT_EQ(readFile(sandbox.work() + "/item"), "stays");
        EXPECT_EQ(folderEntries(trash + "/info"), QList<QByteArray>());
        EXPECT_EQ(folderEntries(trash + "/files"), QList<QByteArray>());
    }
}
