#include "tests/support/BuildFolder.h"
#include "tests/support/Waiting.h"
#include "tests/views/AccessibilityClient.h"
#include "tests/views/AppSandbox.h"
#include "tests/views/DesktopSession.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QUrl>

namespace {

using namespace std::chrono_literals;

// One step of the run (a screen to appear, a move to finish) on a loaded
// machine in the sanitizer build; a passing run never comes near it.
constexpr std::chrono::milliseconds stepLimit = 120s;
// The tree is read over the bus, object by object: no need to ask constantly.
constexpr std::chrono::milliseconds treeInterval = 50ms;

const QString appName = QStringLiteral("Marrowin");

bool writeFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

QByteArray readFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The user's side of the run: the window as the accessibility tree shows it,
// and the mouse and keyboard of the virtual X server.
class User {
public:
    User(DesktopSession& session, AccessibilityClient& tree) : session_(session), tree_(tree) {}

    // Waits until `look` finds an object; the one found last.
    std::optional<Accessible> waitFor(const std::function<std::optional<Accessible>()>& look) {
        std::optional<Accessible> found;
        Testing::waitFor(
            [&] {
                found = look();
                return found.has_value();
            },
            stepLimit, treeInterval);
        return found;
    }

    bool waitUntil(const std::function<bool()>& condition) {
        return Testing::waitFor(condition, stepLimit, treeInterval);
    }

    // A top-level window of the application (a dialog, an alert) by role and title.
    std::optional<Accessible> window(const Accessible& app, const QString& role,
                                     const QString& title) const {
        for (const Accessible& window : tree_.children(app)) {
            if (tree_.role(window) == role && tree_.name(window) == title &&
                tree_.has(window, AccessibilityClient::showing))
                return window;
        }
        return std::nullopt;
    }

    // The role, name and place of each object, for failure messages.
    QString describe(const QList<Accessible>& objects) const {
        QStringList lines;
        for (const Accessible& object : objects) {
            const QRect box = tree_.extents(object);
            lines << QStringLiteral("%1 \"%2\" %3x%4+%5+%6 showing %7")
                         .arg(tree_.role(object), tree_.name(object))
                         .arg(box.width())
                         .arg(box.height())
                         .arg(box.x())
                         .arg(box.y())
                         .arg(tree_.has(object, AccessibilityClient::showing));
        }
        return lines.join('\n');
    }

    // The X server takes the move before the click, so nothing needs to wait
    // in between (waiting for a move to a place the pointer is already at
    // would last until xdotool gives up).
    ::testing::AssertionResult click(const QPoint& point, int button = 1) {
        return session_.xdotool({"mousemove", QString::number(point.x()),
                                 QString::number(point.y()), "click", QString::number(button)});
    }

    ::testing::AssertionResult click(const Accessible& object) {
        const QRect box = tree_.extents(object);
        if (box.isEmpty())
            return ::testing::AssertionFailure()
                   << tree_.name(object).toStdString() << " has no place on the screen";
        return click(box.center());
    }

    ::testing::AssertionResult key(const QString& keys) {
        return session_.xdotool({"key", "--clearmodifiers", keys});
    }

    ::testing::AssertionResult type(const QString& text) {
        return session_.xdotool({"type", "--delay", "20", text});
    }

    // Gives the window the keyboard, as a window manager does when it is
    // clicked, and waits until the application takes it as its active window.
    ::testing::AssertionResult activate(const QString& xWindow, const Accessible& window) {
        if (::testing::AssertionResult focused =
                session_.xdotool({"windowfocus", "--sync", xWindow});
            !focused)
            return focused;
        if (!waitUntil([&] { return tree_.has(window, AccessibilityClient::active); }))
            return ::testing::AssertionFailure() << "the window did not become active";
        return ::testing::AssertionSuccess();
    }

private:
    DesktopSession& session_;
    AccessibilityClient& tree_;
};

} // namespace

// The main road with real input on a real X server: choose a folder with
// Ctrl+O, collect a file from the contents list's menu, confirm the move, find
// the file in the Trash, quit with Ctrl+Q.
TEST(EndToEnd, AFileChosenWithTheKeyboardAndCollectedFromTheListEndsInTheTrash) {
    const QString missing =
        AppSandbox::missingTool({"Xvfb", "xdotool", "dbus-run-session", "dbus-daemon"});
    if (!missing.isEmpty())
        GTEST_SKIP() << missing.toStdString() << " is not installed (scripts/install-deps)";
    if (!QFileInfo::exists(QStringLiteral("/usr/share/dbus-1/services/org.a11y.Bus.service")))
        GTEST_SKIP() << "the accessibility bus (at-spi2-core) is not installed";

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

    QProcessEnvironment environment = AppSandbox::environment(home);
    ASSERT_FALSE(environment.isEmpty());
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    environment.insert(QStringLiteral("QT_LINUX_ACCESSIBILITY_ALWAYS_ON"), QStringLiteral("1"));
    // In the sanitizer build: Qt's accessibility bridge keeps a copy of each
    // key press until the accessibility registry answers, and the answer to
    // the Ctrl+Q that quits never comes, so that copy is left at exit now and
    // then. The window test runs the same executable to its end without the
    // bridge and still looks for leaks.
    if (environment.contains(QStringLiteral("ASAN_OPTIONS"))) {
        environment.insert(QStringLiteral("ASAN_OPTIONS"),
                           environment.value(QStringLiteral("ASAN_OPTIONS")) +
                               QStringLiteral(":detect_leaks=0"));
    }

    DesktopSession session;
    ASSERT_TRUE(session.start(Testing::inBuildFolder(MARROWIN_EXECUTABLE), environment));
    AccessibilityClient tree;
    ASSERT_TRUE(tree.connectTo(session.busAddress()));
    User user(session, tree);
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
    const std::optional<Accessible> collect = user.waitFor([&]() -> std::optional<Accessible> {
        for (const Accessible& shown : tree.shownSince(mark)) {
            if (tree.role(shown) != QLatin1String("popup menu"))
                continue;
            const std::optional<Accessible> item =
                tree.find(shown, QStringLiteral("menu item"), QStringLiteral("Add to Collector"));
            if (item && tree.has(*item, AccessibilityClient::enabled))
                return item;
        }
        return std::nullopt;
    });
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
    const std::optional<int> status = session.waitForExit(stepLimit);
    ASSERT_TRUE(status) << "the application did not end; " << failure();
    EXPECT_EQ(*status, 0) << failure();
}
