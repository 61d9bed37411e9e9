// The window as shipped, under a window manager, with a listener on the
// accessibility bus that reads every focus change as a screen reader does:
// each time the folder panel or an alert closes, the main window is the active
// window again, for X and for assistive tools, and its focus is on a control
// in sight that shows it.
#include "tests/support/BuildFolder.h"
#include "tests/support/Waiting.h"
#include "tests/views/AccessibilityClient.h"
#include "tests/views/AppSandbox.h"
#include "tests/views/DesktopSession.h"
#include "tests/views/DesktopUser.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

namespace {

using namespace std::chrono_literals;

const QString appName = QStringLiteral("Marrowin");
const QString panelTitle = QStringLiteral("Choose a folder to analyze");

// How long the window may take to settle after a panel or alert closes; a
// window that lost its activation never settles.
constexpr std::chrono::milliseconds settleLimit = 20s;

bool writeFile(const QString& path, const QByteArray& bytes, bool executable = false) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        return false;
    return !executable || file.setPermissions(QFile::ReadOwner | QFile::WriteOwner |
                                              QFile::ExeOwner | QFile::ReadOther | QFile::ExeOther);
}

QString placeText(const QRect& box) {
    return QStringLiteral("%1x%2+%3+%4")
        .arg(box.width())
        .arg(box.height())
        .arg(box.x())
        .arg(box.y());
}

class WindowActivation : public ::testing::Test {
protected:
    void SetUp() override {
        const QString missing = AppSandbox::missingForAccessibility(
            {"Xvfb", "xdotool", "dbus-run-session", "dbus-daemon", "openbox"});
        if (!missing.isEmpty())
            GTEST_SKIP() << missing.toStdString();
        ASSERT_TRUE(sandbox_.isValid());
        // Folders inside the scanned one: the panel's name field offers them
        // in a completion list while the path is typed.
        fixture_ = sandbox_.filePath(QStringLiteral("Fixture"));
        for (const char* folder : {"Backups", "Music", "Photos"})
            ASSERT_TRUE(QDir().mkpath(QDir(fixture_).filePath(QLatin1String(folder))));
        ASSERT_TRUE(writeFile(QDir(fixture_).filePath(QStringLiteral("Photos/beach.jpg")),
                              QByteArray(40 << 10, 'p')));
        ASSERT_TRUE(writeFile(QDir(fixture_).filePath(QStringLiteral("notes.txt")),
                              QByteArray(2 << 10, 'n')));
        // Showing a folder in the file manager fails: its alert.
        const QString tools = sandbox_.filePath(QStringLiteral("bin"));
        ASSERT_TRUE(QDir().mkpath(tools));
        ASSERT_TRUE(writeFile(QDir(tools).filePath(QStringLiteral("xdg-open")),
                              "#!/bin/sh\nexit 4\n", true));

        QProcessEnvironment environment =
            AppSandbox::accessibleEnvironment(sandbox_.filePath(QStringLiteral("home")));
        ASSERT_FALSE(environment.isEmpty());
        environment.insert(QStringLiteral("PATH"),
                           tools + QLatin1Char(':') + environment.value(QStringLiteral("PATH")));
        ASSERT_TRUE(session_.start(Testing::inBuildFolder(MARROWIN_EXECUTABLE), environment,
                                   DesktopSession::WindowManager::openbox));
        ASSERT_TRUE(tree_.connectTo(session_.busAddress()));

        app_ = user_.waitFor([&] { return tree_.application(appName); });
        ASSERT_TRUE(app_) << "the application never joined the accessibility bus; " << log();
        frame_ =
            user_.waitFor([&] { return user_.window(*app_, QStringLiteral("frame"), appName); });
        ASSERT_TRUE(frame_) << log();
        ASSERT_TRUE(user_.waitUntil(
            [&] { return (xWindow_ = session_.windowNamed(appName)).has_value(); }));
        // The window manager gives a new window the keyboard.
        ASSERT_TRUE(user_.waitUntil([&] {
            return tree_.has(*frame_, AccessibilityClient::active);
        })) << "the window never became active; "
            << log();
        // Only once the application answers about its window (see the end-to-end test).
        ASSERT_TRUE(tree_.listenForShownObjects());
        ASSERT_TRUE(tree_.listenForFocus());
    }

    std::string log() { return session_.log().toStdString(); }

    // The folder panel, from Ctrl+O, with the AI review off (it would need
    // the outside tool).
    std::optional<Accessible> openPanel() {
        const int mark = tree_.shownMark();
        if (!user_.key(QStringLiteral("ctrl+o")))
            return std::nullopt;
        const std::optional<Accessible> panel = user_.waitFor(
            [&] { return user_.window(*app_, QStringLiteral("dialog"), panelTitle); });
        if (!panel || !user_.waitUntil([&] { return !tree_.shownSince(mark).isEmpty(); }))
            return std::nullopt;
        const std::optional<Accessible> review =
            tree_.find(*panel, QStringLiteral("check box"), [](const QString& name) {
                return name.startsWith(QStringLiteral("Find junk with AI"));
            });
        if (review && tree_.has(*review, AccessibilityClient::checked)) {
            if (!user_.click(*review) ||
                !user_.waitUntil([&] { return !tree_.has(*review, AccessibilityClient::checked); }))
                return std::nullopt;
        }
        return panel;
    }

    // Types the fixture's path into the panel's name field, waits for the
    // completion list that offers its folders, and chooses it with Return as
    // it stands.
    ::testing::AssertionResult chooseFixture(const Accessible& panel) {
        const std::optional<Accessible> field =
            tree_.find(panel, QStringLiteral("text"), [](const QString&) { return true; });
        if (!field)
            return ::testing::AssertionFailure() << "the panel has no name field";
        if (!tree_.has(*field, AccessibilityClient::focused)) {
            if (::testing::AssertionResult clicked = user_.click(*field); !clicked)
                return clicked;
            if (!user_.waitUntil([&] { return tree_.has(*field, AccessibilityClient::focused); }))
                return ::testing::AssertionFailure() << "the name field took no focus";
        }
        const QRect fieldBox = tree_.extents(*field);
        const int mark = tree_.shownMark();
        if (!user_.key(QStringLiteral("ctrl+a")) || !user_.type(fixture_ + QLatin1Char('/')))
            return ::testing::AssertionFailure() << "typing failed";
        const bool listed = user_.waitUntil([&] {
            for (const Accessible& shown : tree_.shownSince(mark)) {
                const QRect box = tree_.extents(shown);
                if (tree_.role(shown) == QLatin1String("list") &&
                    qAbs(box.left() - fieldBox.left()) <= 2 && box.top() >= fieldBox.bottom() - 2 &&
                    tree_.has(shown, AccessibilityClient::showing))
                    return true;
            }
            return false;
        });
        if (!listed)
            return ::testing::AssertionFailure()
                   << "no completion list under the name field; it holds "
                   << tree_.text(*field).toStdString();
        return user_.key(QStringLiteral("Return"));
    }

    // The fixture's contents on the main screen.
    bool showsFixture() {
        return user_
            .waitFor([&] {
                return tree_.find(*frame_, QStringLiteral("cell"), [](const QString& name) {
                    return name.startsWith(QStringLiteral("Photos, "));
                });
            })
            .has_value();
    }

    // Whether the main window is active, for X and for assistive tools, with
    // the focus on a control in it that is in sight and shows its focus ring:
    // it looks as `ringed` shows it, else as it does once Tab and Shift+Tab
    // have brought the focus back to it (which draws the ring). `what` names
    // the step for the failure message.
    ::testing::AssertionResult holdsTheKeyboard(const QString& what, QImage ringed = {}) {
        std::optional<FocusChange> focus;
        QStringList problems;
        const bool settled = Testing::waitFor(
            [&] {
                problems.clear();
                if (!tree_.has(*frame_, AccessibilityClient::active))
                    problems << QStringLiteral("the main window is not active for assistive tools");
                if (session_.focusedWindow() != xWindow_)
                    problems << QStringLiteral("X gives the keyboard to window %1, not %2")
                                    .arg(session_.focusedWindow().value_or(QStringLiteral("none")),
                                         *xWindow_);
                const QList<FocusChange> heard = tree_.focusSince(0);
                focus = heard.isEmpty() ? std::nullopt : std::optional(heard.last());
                if (!focus || !tree_.has(focus->object, AccessibilityClient::focused))
                    problems << QStringLiteral("no control has the focus");
                else if (!tree_.extents(*frame_).contains(tree_.extents(focus->object)))
                    problems << QStringLiteral("the focused %1 \"%2\" at %3 is out of sight")
                                    .arg(focus->role, focus->name,
                                         placeText(tree_.extents(focus->object)));
                return problems.isEmpty();
            },
            settleLimit, 100ms);
        if (!settled)
            return ::testing::AssertionFailure()
                   << "after " << what.toStdString() << ": " << problems.join("; ").toStdString();

        const QRect box = tree_.extents(focus->object);
        const QImage look = steadyLook(box);
        if (ringed.isNull()) {
            if (::testing::AssertionResult back = ringedLook(*focus, &ringed); !back)
                return ::testing::AssertionFailure()
                       << "after " << what.toStdString() << ": " << back.message();
        }
        if (look.isNull() || look != ringed)
            return ::testing::AssertionFailure()
                   << "after " << what.toStdString() << ": the focused "
                   << focus->role.toStdString() << " \"" << focus->name.toStdString() << "\" at "
                   << placeText(box).toStdString() << " draws no focus ring";
        return ::testing::AssertionSuccess();
    }

    // How the focused control looks once Tab and Shift+Tab have brought the
    // focus back to it.
    ::testing::AssertionResult ringedLook(const FocusChange& focus, QImage* look) {
        // The same control again, though a list may name its row anew.
        const auto backOn = [&](int since) {
            const QList<FocusChange> heard = tree_.focusSince(since);
            return !heard.isEmpty() && heard.last().role == focus.role &&
                   heard.last().name == focus.name &&
                   tree_.has(heard.last().object, AccessibilityClient::focused);
        };
        const int mark = tree_.focusMark();
        if (!user_.key(QStringLiteral("Tab")) || !user_.waitUntil([&] {
                return !tree_.has(focus.object, AccessibilityClient::focused);
            }) ||
            !user_.key(QStringLiteral("shift+Tab")) ||
            !user_.waitUntil([&] { return backOn(mark); }))
            return ::testing::AssertionFailure()
                   << "Tab and Shift+Tab did not come back to " << focus.role.toStdString() << " \""
                   << focus.name.toStdString()
                   << "\"; focus changes: " << focusLog(mark).toStdString();
        *look = steadyLook(tree_.extents(tree_.focusSince(mark).last().object));
        return ::testing::AssertionSuccess();
    }

    // What the screen shows in the area once two looks in a row agree, with
    // the pointer away from the window so that no control shows a hover.
    QImage steadyLook(const QRect& box) {
        if (!session_.xdotool({"mousemove", "0", "0"}))
            return {};
        QImage last = session_.grab(box);
        QImage now;
        Testing::waitFor(
            [&] {
                now = session_.grab(box);
                return std::exchange(last, now) == now;
            },
            settleLimit, 100ms);
        return now;
    }

    QString focusLog(int mark) const {
        QStringList lines;
        for (const FocusChange& change : tree_.focusSince(mark))
            lines << QStringLiteral("%1 \"%2\" %3")
                         .arg(change.role, change.name, placeText(change.extents));
        return lines.join(QStringLiteral(", "));
    }

    QTemporaryDir sandbox_;
    QString fixture_;
    DesktopSession session_;
    AccessibilityClient tree_;
    DesktopUser user_{session_, tree_};
    std::optional<Accessible> app_;
    std::optional<Accessible> frame_;
    std::optional<QString> xWindow_;
};

} // namespace

// Ctrl+O, the folder's path, Return, many times in a row, with the completion
// list open as the path is chosen; then a panel cancelled with Escape and an
// alert closed with Return.
TEST_F(WindowActivation, TheMainWindowTakesTheKeyboardBackAfterEachPanelAndAlert) {
    constexpr int panels = 6;
    for (int round = 1; round <= panels; ++round) {
        const QString what = QStringLiteral("folder panel %1 of %2").arg(round).arg(panels);
        const std::optional<Accessible> panel = openPanel();
        ASSERT_TRUE(panel) << "Ctrl+O showed no folder panel (" << what.toStdString() << "); "
                           << log();
        ASSERT_TRUE(chooseFixture(*panel)) << what.toStdString();
        ASSERT_TRUE(user_.waitUntil(
            [&] { return !user_.window(*app_, QStringLiteral("dialog"), panelTitle); }));
        ASSERT_TRUE(showsFixture()) << "the main screen never listed the folder; " << log();
        ASSERT_TRUE(holdsTheKeyboard(what));
    }

    // Cancelled.
    const std::optional<Accessible> panel = openPanel();
    ASSERT_TRUE(panel) << log();
    ASSERT_TRUE(user_.key(QStringLiteral("Escape")));
    ASSERT_TRUE(user_.waitUntil(
        [&] { return !user_.window(*app_, QStringLiteral("dialog"), panelTitle); }));
    ASSERT_TRUE(holdsTheKeyboard(QStringLiteral("a cancelled folder panel")));

    // An alert: a file cannot be shown in the file manager. (A click on a
    // folder's row opens the folder.)
    const std::optional<Accessible> row =
        tree_.find(*frame_, QStringLiteral("cell"), [](const QString& name) {
            return name.startsWith(QStringLiteral("notes.txt, "));
        });
    ASSERT_TRUE(row);
    const QRect rowBox = tree_.extents(*row);
    ASSERT_TRUE(user_.click(QPoint(rowBox.left() + rowBox.width() / 3, rowBox.center().y())));
    ASSERT_TRUE(user_.waitUntil([&] { return tree_.has(*row, AccessibilityClient::selected); }));
    ASSERT_TRUE(user_.waitUntil([&] { return tree_.has(*row, AccessibilityClient::focused); }));
    // The row as it shows the focus: the ring shows from the first Tab on.
    const QImage rowLook = steadyLook(tree_.extents(*row));
    const int mark = tree_.shownMark();
    ASSERT_TRUE(user_.key(QStringLiteral("shift+F10")));
    const std::optional<Accessible> reveal =
        user_.menuItem(mark, QStringLiteral("Show in File Manager"));
    ASSERT_TRUE(reveal) << "the row's menu offered no \"Show in File Manager\"; " << log();
    ASSERT_TRUE(user_.click(*reveal));
    const std::optional<Accessible> alert = user_.waitFor([&]() -> std::optional<Accessible> {
        for (const Accessible& window : tree_.children(*app_)) {
            if (tree_.role(window) == QLatin1String("alert message") &&
                tree_.has(window, AccessibilityClient::showing))
                return window;
        }
        return std::nullopt;
    });
    ASSERT_TRUE(alert) << "no alert of the failure; " << log();
    ASSERT_TRUE(user_.waitUntil([&] { return tree_.has(*alert, AccessibilityClient::active); }));
    ASSERT_TRUE(user_.key(QStringLiteral("Return")));
    ASSERT_TRUE(user_.waitUntil([&] { return !tree_.has(*alert, AccessibilityClient::showing); }));
    ASSERT_TRUE(holdsTheKeyboard(QStringLiteral("the alert"), rowLook));
}
