#pragma once

#include <gtest/gtest.h>

#include <QByteArray>
#include <QImage>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRect>
#include <QString>
#include <QStringList>

#include <chrono>
#include <optional>

// The real executable on a virtual X server of its own (Xvfb) and in a D-Bus
// session of its own (dbus-run-session), driven with real input through
// xdotool, with or without a window manager (openbox). The display number is picked at random and
// tried until a server starts on it and answers, so that sessions started at once seldom meet. The
// server, the window manager, and the run (the buses, the accessibility services they start, the
// application), are each one process group that ends with this object, also
// when a test gives up half-way. When the test program ends first, however
// it ends, the keeper of its run ends them (see tests/support/TestRun.h).
class DesktopSession {
public:
    DesktopSession() = default;
    ~DesktopSession();
    DesktopSession(const DesktopSession&) = delete;
    DesktopSession& operator=(const DesktopSession&) = delete;

    enum class WindowManager { none, openbox };

    // Starts the executable, after the window manager has taken the display
    // when there is one, and waits until the display and the session bus are
    // known. The window manager runs in the given environment (its home).
    ::testing::AssertionResult start(const QString& executable,
                                     const QProcessEnvironment& environment,
                                     WindowManager windowManager = WindowManager::none);

    QString display() const { return display_; }
    QString busAddress() const { return busAddress_; }

    // Runs xdotool on the session's display; its standard output into `output`.
    ::testing::AssertionResult xdotool(const QStringList& arguments,
                                       QString* output = nullptr) const;

    // The X window of the only visible top-level window with this exact title.
    std::optional<QString> windowNamed(const QString& title) const;

    // The top-level window that has the X keyboard focus, as xdotool names it.
    std::optional<QString> focusedWindow() const;

    // What the screen shows in this area.
    QImage grab(const QRect& area) const;

    // Every visible window: its X id, title and geometry, a line each.
    QString visibleWindows() const;

    // The application's process id, once the run has started it.
    std::optional<qint64> applicationPid();

    // Waits for the application to end by itself: its exit status (above 128
    // when a signal ended it), or nothing when it still runs after the limit.
    std::optional<int> waitForExit(std::chrono::milliseconds limit);

    // What the run and the X server wrote to their standard error so far, for
    // failure messages.
    QString log();

private:
    ::testing::AssertionResult startServer();
    ::testing::AssertionResult startWindowManager(const QProcessEnvironment& environment);
    void readOutput();

    QProcess server_;
    qint64 serverGroup_ = 0;
    QByteArray serverOutput_;
    QByteArray serverErrors_;
    QProcess windowManager_;
    qint64 windowManagerGroup_ = 0;
    QByteArray windowManagerErrors_;
    QProcess run_;
    qint64 group_ = 0;
    QByteArray output_;
    QByteArray errors_;
    QString display_;
    QString busAddress_;
};
