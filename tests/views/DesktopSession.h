#pragma once

#include <gtest/gtest.h>

#include <QByteArray>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <chrono>
#include <optional>

// The real executable on a virtual X server of its own (Xvfb) and in a D-Bus
// session of its own (dbus-run-session), driven with real input through
// xdotool. The display number is picked at random and tried until a server
// starts on it and answers, so that sessions started at once seldom meet. The
// server, and the run (the buses, the accessibility services they start, the
// application), are each one process group that ends with this object, also
// when a test gives up half-way. When the test program ends first, however
// it ends, the keeper of its run ends them (see tests/support/TestRun.h).
class DesktopSession {
public:
    DesktopSession() = default;
    ~DesktopSession();
    DesktopSession(const DesktopSession&) = delete;
    DesktopSession& operator=(const DesktopSession&) = delete;

    // Starts the executable and waits until the display and the session bus
    // are known.
    ::testing::AssertionResult start(const QString& executable,
                                     const QProcessEnvironment& environment);

    QString display() const { return display_; }
    QString busAddress() const { return busAddress_; }

    // Runs xdotool on the session's display; its standard output into `output`.
    ::testing::AssertionResult xdotool(const QStringList& arguments,
                                       QString* output = nullptr) const;

    // The X window of the only visible top-level window with this exact title.
    std::optional<QString> windowNamed(const QString& title) const;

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
    void readOutput();

    QProcess server_;
    qint64 serverGroup_ = 0;
    QByteArray serverOutput_;
    QByteArray serverErrors_;
    QProcess run_;
    qint64 group_ = 0;
    QByteArray output_;
    QByteArray errors_;
    QString display_;
    QString busAddress_;
};
