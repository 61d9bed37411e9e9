/*
 * Drives the application as a user would. Each wait polls a finder or condition through
 * Testing::waitFor every 50 ms, up to stepLimit. Finders read roles, names, states and extents
 * from the accessibility tree. Input goes to the session's display through xdotool. A click on an
 * object aims at the centre of its extents, and menuItem looks only among objects reported shown
 * since a mark, so the caller must take the mark before pressing the key that opens the menu.
 */
#include "tests/views/DesktopUser.h"

#include "tests/support/Waiting.h"

#include <QRect>
#include <QStringList>

namespace {

using namespace std::chrono_literals;

// The tree is read over the bus, object by object: no need to ask constantly.
constexpr std::chrono::milliseconds treeInterval = 50ms;

} // namespace

// The closure keeps each look's answer, so the result is the object found when the wait ended, or
// nothing once stepLimit passed with every look empty.
std::optional<Accessible>
DesktopUser::waitFor(const std::function<std::optional<Accessible>()>& look) {
    std::optional<Accessible> found;
    Testing::waitFor(
        [&] {
            found = look();
            return found.has_value();
        },
        stepLimit, treeInterval);
    return found;
}

bool DesktopUser::waitUntil(const std::function<bool()>& condition) {
    return Testing::waitFor(condition, stepLimit, treeInterval);
}

// Only direct children of the application are compared, and one that is not showing is skipped
// even when its role and title match.
std::optional<Accessible> DesktopUser::window(const Accessible& app, const QString& role,
                                              const QString& title) const {
    for (const Accessible& window : tree_.children(app)) {
        if (tree_.role(window) == role && tree_.name(window) == title &&
            tree_.has(window, AccessibilityClient::showing))
            return window;
    }
    return std::nullopt;
}

QString DesktopUser::describe(const QList<Accessible>& objects) const {
    QStringList lines;
    for (const Accessible& object : objects) {
        const QRect box = tree_.extents(object);
        // Each line gives the role, the quoted name, then width x height + x + y, the way X writes
        // a geometry, and the showing state.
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

::testing::AssertionResult DesktopUser::click(const QPoint& point, int button) {
    return session_.xdotool({"mousemove", QString::number(point.x()), QString::number(point.y()),
                             "click", QString::number(button)});
}

::testing::AssertionResult DesktopUser::click(const Accessible& object) {
    const QRect box = tree_.extents(object);
    // Extents with no width or height mean the object has no place to aim at, so no click is sent
    // rather than one at a meaningless centre.
    if (box.isEmpty())
        return ::testing::AssertionFailure()
               << tree_.name(object).toStdString() << " has no place on the screen";
    return click(box.center());
}

::testing::AssertionResult DesktopUser::key(const QString& keys) {
    // With --clearmodifiers a modifier still held on the virtual keyboard is released for the
    // keys, so "Return" is not sent as, say, Ctrl+Return.
    return session_.xdotool({"key", "--clearmodifiers", keys});
}

::testing::AssertionResult DesktopUser::type(const QString& text) {
    // Characters go 20 ms apart.
    return session_.xdotool({"type", "--delay", "20", text});
}

std::optional<Accessible> DesktopUser::menuItem(int mark, const QString& name) {
    return waitFor([&]() -> std::optional<Accessible> {
        // A disabled item does not end the wait; the next look goes over everything shown since
        // the mark again.
        for (const Accessible& shown : tree_.shownSince(mark)) {
            if (tree_.role(shown) != QLatin1String("popup menu"))
                continue;
            const std::optional<Accessible> item =
                tree_.find(shown, QStringLiteral("menu item"), name);
            if (item && tree_.has(*item, AccessibilityClient::enabled))
                return item;
        }
        return std::nullopt;
    });
}

::testing::AssertionResult DesktopUser::activate(const QString& xWindow, const Accessible& window) {
    // --sync returns once the X server has moved the focus; the application learns of it later
    // over the bus, hence the second wait on the active state.
    if (::testing::AssertionResult focused = session_.xdotool({"windowfocus", "--sync", xWindow});
        !focused)
        return focused;
    if (!waitUntil([&] { return tree_.has(window, AccessibilityClient::active); }))
        return ::testing::AssertionFailure() << "the window did not become active";
    return ::testing::AssertionSuccess();
}
