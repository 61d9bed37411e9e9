#pragma once

#include "tests/views/AccessibilityClient.h"
#include "tests/views/DesktopSession.h"

#include <gtest/gtest.h>

#include <QList>
#include <QPoint>
#include <QString>

#include <chrono>
#include <functional>
#include <optional>

// The user's side of a desktop session: the window as the accessibility tree
// shows it, and the mouse and keyboard of the virtual X server.
class DesktopUser {
public:
    // One step of a run (a screen to appear, a move to finish) on a loaded
    // machine in the sanitizer build; a passing run never comes near it.
    static constexpr std::chrono::milliseconds stepLimit = std::chrono::seconds(120);

    DesktopUser(DesktopSession& session, AccessibilityClient& tree)
        : session_(session), tree_(tree) {}

    // Waits until `look` finds an object; the one found last.
    std::optional<Accessible> waitFor(const std::function<std::optional<Accessible>()>& look);
    bool waitUntil(const std::function<bool()>& condition);

    // A top-level window of the application (a dialog, an alert) by role and title.
    std::optional<Accessible> window(const Accessible& app, const QString& role,
                                     const QString& title) const;

    // The role, name and place of each object, for failure messages.
    QString describe(const QList<Accessible>& objects) const;

    // The X server takes the move before the click, so nothing needs to wait
    // in between (waiting for a move to a place the pointer is already at
    // would last until xdotool gives up).
    ::testing::AssertionResult click(const QPoint& point, int button = 1);
    ::testing::AssertionResult click(const Accessible& object);
    ::testing::AssertionResult key(const QString& keys);
    ::testing::AssertionResult type(const QString& text);

    // The enabled item of this name in a popup menu shown since the mark
    // (see AccessibilityClient::shownMark), once one shows.
    std::optional<Accessible> menuItem(int mark, const QString& name);

    // Gives the window the keyboard, as a window manager does when it is
    // clicked, and waits until the application takes it as its active window.
    ::testing::AssertionResult activate(const QString& xWindow, const Accessible& window);

private:
    DesktopSession& session_;
    AccessibilityClient& tree_;
};
