#include "tests/support/BuildFolder.h"
#include "tests/support/Waiting.h"
#include "tests/views/AccessibilityClient.h"
#include "tests/views/AppSandbox.h"
#include "tests/views/DesktopSession.h"
#include "tests/views/DesktopUser.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QUrl>

namespace {

const QString appName = QStringLiteral("Marrowin");

bool writeFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

QByteArray readFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

// The main road with real input on a real X server: choose a folder with
// Ctrl+O, collect a file from the contents list's menu, confirm the move, find
// the file in the Trash, quit with Ctrl+Q.
TEST(EndToEnd, AFileChosenWithTheKeyboardAndCollectedFromTheListEndsInTheTrash) {
    const QString missing =
        AppSandbox::missingForAccessibility({"Xvfb", "xdotool", "dbus-run-session", "dbus-daemon"});
    if (!missing.isEmpty())
        GTEST_SKIP() << missing.toStdString();

    QTemporaryDir sandbox;
    ASSERT_TRUE(sandbox.isValid());
    const QString home = sandbox.filePath(QStringLiteral("home"));
    const QString fixture = sandbox.filePath(QStringLiteral("Fixture"));
    ASSERT_TRUE(QDir().mkpath(fixture));
    const QString doomed = QDir(fixture).filePath(QStringLiteral("old-backup.bin"));
    const QByteArray doomedBytes(24 << 10, 'b');
    ASSERT_TRUE(writeFile(doomed, doomedBytes));
    ASSERT_TRUE(
        writeFile(QDir(fixture).filePath(QStringLiteral("keep.bin")), QByteArray(48 << 10, 'k')));
    ASSERT_TRUE(
        writeFile(QDir(fixture).filePath(QStringLiteral("notes.txt")), QByteArray(2 << 10, 'n')));

    const QProcessEnvironment environment = AppSandbox::accessibleEnvironment(home);
    ASSERT_FALSE(environment.isEmpty());

    DesktopSession session;
    ASSERT_TRUE(session.start(Testing::inBuildFolder(MARROWIN_EXECUTABLE), environment));
    AccessibilityClient tree;
    ASSERT_TRUE(tree.connectTo(session.busAddress()));
    DesktopUser user(session, tree);
    const auto failure = [&session] { return session.log().toStdString(); };

    // The start screen.
    const std::optional<Accessible> app = user.waitFor([&] { return tree.application(appName); });
    ASSERT_TRUE(app) << "the application never joined the accessibility bus; " << failure();
    const std::optional<Accessible> mainWindow =
        user.waitFor([&] { return user.window(*app, QStringLiteral("frame"), appName); });
    ASSERT_TRUE(mainWindow) << failure();
    std::optional<QString> xWindow;
    ASSERT_TRUE(
        user.waitUntil([&] { return (xWindow = session.windowNamed(appName)).has_value(); }));
    ASSERT_TRUE(user.activate(*xWindow, *mainWindow));
    // Only once the application answers about its window: it hears of a new
    // listener through a signal that it subscribes to while it joins the
    // accessibility bus, and may never tell one registered in between of the
    // objects it shows, such as the row's menu (a popup, which no window lists).
    ASSERT_TRUE(tree.listenForShownObjects());

    // Ctrl+O: the folder panel, with the path typed into its name field.
    ASSERT_TRUE(user.key(QStringLiteral("ctrl+o")));
    const std::optional<Accessible> panel = user.waitFor([&] {
        return user.window(*app, QStringLiteral("dialog"),
                           QStringLiteral("Choose a folder to analyze"));
    });
    ASSERT_TRUE(panel) << "Ctrl+O showed no folder panel; " << failure();
    // The review would need the outside AI tool: scan only.
    const std::optional<Accessible> review = user.waitFor([&] {
        return tree.find(*panel, QStringLiteral("check box"),
                         QStringLiteral("Find junk with AI (marks folders that are safe to "
                                        "delete)"));
    });
    ASSERT_TRUE(review);
    if (tree.has(*review, AccessibilityClient::checked)) {
        ASSERT_TRUE(user.click(*review));
        ASSERT_TRUE(
            user.waitUntil([&] { return !tree.has(*review, AccessibilityClient::checked); }));
    }
    const std::optional<Accessible> pathField =
        tree.find(*panel, QStringLiteral("text"), [](const QString&) { return true; });
    ASSERT_TRUE(pathField);
    ASSERT_TRUE(user.click(*pathField));
    ASSERT_TRUE(user.waitUntil([&] { return tree.has(*pathField, AccessibilityClient::focused); }));
    ASSERT_TRUE(user.key(QStringLiteral("ctrl+a")));
    ASSERT_TRUE(user.type(fixture + QLatin1Char('/')));
    ASSERT_TRUE(user.waitUntil([&] { return tree.text(*pathField) == fixture + QLatin1Char('/'); }))
        << "the name field holds " << tree.text(*pathField).toStdString();
    // A completion list still open would take the Return for itself.
    ASSERT_TRUE(user.waitUntil([&] { return session.windowNamed(appName) == xWindow; }));
    ASSERT_TRUE(user.key(QStringLiteral("Return")));

    // The main screen lists the folder's files.
    const QString fileName = QFileInfo(doomed).fileName();
    const std::optional<Accessible> row = user.waitFor([&] {
        return tree.find(*mainWindow, QStringLiteral("cell"), [&](const QString& name) {
            return name.startsWith(fileName + QStringLiteral(", "));
        });
    });
    ASSERT_TRUE(row) << "the main screen never listed " << fileName.toStdString() << "; "
                     << failure();
    EXPECT_FALSE(
        user.window(*app, QStringLiteral("dialog"), QStringLiteral("Choose a folder to analyze")));

    // Select the row (on its name, away from the collect toggle at its end).
    const QRect rowBox = tree.extents(*row);
    const QPoint onName(rowBox.left() + rowBox.width() / 3, rowBox.center().y());
    ASSERT_TRUE(user.click(onName));
    ASSERT_TRUE(user.waitUntil([&] { return tree.has(*row, AccessibilityClient::selected); }));

    // Its menu, from the keyboard (Shift+F10): "Add to Collector". A right
    // click there can meet the row's tooltip on a busy machine.
    const int mark = tree.shownMark();
    ASSERT_TRUE(user.key(QStringLiteral("shift+F10")));
    const std::optional<Accessible> collect =
        user.menuItem(mark, QStringLiteral("Add to Collector"));
    ASSERT_TRUE(collect) << "the row's menu offered no \"Add to Collector\"; shown: "
                         << user.describe(tree.shownSince(mark)).toStdString()
                         << "\nobjects reported shown in the whole run: " << tree.shownMark()
                         << "\nrow selected: " << tree.has(*row, AccessibilityClient::selected)
                         << "\nwindows:\n"
                         << session.visibleWindows().toStdString() << "\n"
                         << failure();
    ASSERT_TRUE(user.click(*collect));

    // "Delete…" on the collector bar, once it holds the file.
    const std::optional<Accessible> deleteButton = user.waitFor([&]() -> std::optional<Accessible> {
        const std::optional<Accessible> button =
            tree.find(*mainWindow, QStringLiteral("push button"), QStringLiteral("Delete…"));
        if (button && tree.has(*button, AccessibilityClient::enabled))
            return button;
        return std::nullopt;
    });
    ASSERT_TRUE(deleteButton) << "the collector never offered to delete; " << failure();
    ASSERT_TRUE(user.click(*deleteButton));

    // The confirmation lists the file; "Move to Trash".
    const std::optional<Accessible> confirmation = user.waitFor([&] {
        return user.window(*app, QStringLiteral("dialog"), QStringLiteral("Move to Trash"));
    });
    ASSERT_TRUE(confirmation) << "no confirmation; " << failure();
    EXPECT_TRUE(tree.find(*confirmation, QStringLiteral("tree item"), doomed));
    const std::optional<Accessible> move =
        tree.find(*confirmation, QStringLiteral("push button"), QStringLiteral("Move to Trash"));
    ASSERT_TRUE(move);
    ASSERT_TRUE(user.click(*move));

    // The report, once the move is done.
    const std::optional<Accessible> report = user.waitFor([&] {
        return user.window(*app, QStringLiteral("alert message"), QStringLiteral("Moved to Trash"));
    });
    ASSERT_TRUE(report) << "no report of the move; " << failure();
    EXPECT_TRUE(tree.find(*report, QStringLiteral("label"), [](const QString& text) {
        return text.startsWith(QStringLiteral("Moved 1 item, freed about "));
    }));

    // The file is in the sandbox's Trash with its record, and only it left the folder.
    const QDir trash(
        QDir(environment.value(QStringLiteral("XDG_DATA_HOME"))).filePath(QStringLiteral("Trash")));
    EXPECT_FALSE(QFileInfo::exists(doomed));
    EXPECT_EQ(QDir(fixture).entryList(QDir::Files, QDir::Name),
              QStringList({"keep.bin", "notes.txt"}));
    EXPECT_EQ(readFile(trash.filePath(QStringLiteral("files/old-backup.bin"))), doomedBytes);
    const QStringList record =
        QString::fromUtf8(readFile(trash.filePath(QStringLiteral("info/old-backup.bin.trashinfo"))))
            .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    ASSERT_EQ(record.size(), 3) << record.join('\n').toStdString();
    EXPECT_EQ(record[0], QStringLiteral("[Trash Info]"));
    EXPECT_EQ(record[1],
              QStringLiteral("Path=") + QString::fromLatin1(QUrl::toPercentEncoding(doomed, "/")));
    EXPECT_TRUE(record[2].startsWith(QStringLiteral("DeletionDate=")));

    // Dismiss the report, then Ctrl+Q in the main window quits cleanly.
    const std::optional<Accessible> ok =
        tree.find(*report, QStringLiteral("push button"), QStringLiteral("OK"));
    ASSERT_TRUE(ok);
    ASSERT_TRUE(user.click(*ok));
    ASSERT_TRUE(user.waitUntil([&] {
        return !user.window(*app, QStringLiteral("alert message"),
                            QStringLiteral("Moved to Trash"));
    }));
    ASSERT_TRUE(user.activate(*xWindow, *mainWindow));
    ASSERT_TRUE(user.key(QStringLiteral("ctrl+q")));
    const std::optional<int> status = session.waitForExit(DesktopUser::stepLimit);
    ASSERT_TRUE(status) << "the application did not end; " << failure();
    EXPECT_EQ(*status, 0) << failure();
}
