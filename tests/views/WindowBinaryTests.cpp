#include "tests/support/BuildFolder.h"
#include "tests/support/Waiting.h"
#include "tests/views/AppSandbox.h"
#include "tests/views/DesktopSession.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <csignal>
#include <string>

namespace {

using namespace std::chrono_literals;

// One step of a run (the window to appear, the review to start, the
// application to end) on a loaded machine in the sanitizer build; a passing
// run never comes near it.
constexpr std::chrono::milliseconds stepLimit = 120s;

int shellValue(const QString& output, const QString& name) {
    const QRegularExpression line(QStringLiteral("^%1=(\\d+)$").arg(name),
                                  QRegularExpression::MultilineOption);
    const QRegularExpressionMatch match = line.match(output);
    return match.hasMatch() ? match.captured(1).toInt() : -1;
}

} // namespace

TEST(WindowBinary, TheRealWindowOpensAtLeastAtItsMinimumSizeAndCtrlQQuitsIt) {
    const QString missing = AppSandbox::missingTool({"Xvfb", "xdotool", "dbus-run-session"});
    if (!missing.isEmpty())
        GTEST_SKIP() << missing.toStdString() << " is not installed (scripts/install-deps)";
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    const QProcessEnvironment environment = AppSandbox::environment(home.path());
    ASSERT_FALSE(environment.isEmpty());

    DesktopSession session;
    ASSERT_TRUE(session.start(Testing::inBuildFolder(MARROWIN_EXECUTABLE), environment));
    std::optional<QString> window;
    ASSERT_TRUE(Testing::waitFor(
        [&] { return (window = session.windowNamed(QStringLiteral("Marrowin"))).has_value(); },
        120s, 20ms))
        << "no window; " << session.log().toStdString();
    QString geometry;
    ASSERT_TRUE(session.xdotool({"getwindowgeometry", "--shell", *window}, &geometry));
    EXPECT_GE(shellValue(geometry, "WIDTH"), 900) << geometry.toStdString();
    EXPECT_GE(shellValue(geometry, "HEIGHT"), 620) << geometry.toStdString();

    ASSERT_TRUE(session.xdotool({"windowfocus", "--sync", *window}));
    ASSERT_TRUE(session.xdotool({"key", "--clearmodifiers", "ctrl+q"}));
    const std::optional<int> status = session.waitForExit(120s);
    ASSERT_TRUE(status) << "the application did not end; " << session.log().toStdString();
    EXPECT_EQ(*status, 0) << session.log().toStdString();
}

TEST(WindowBinary, InstallingPlacesTheExecutableAndItsDesktopEntry) {
    QTemporaryDir prefix;
    ASSERT_TRUE(prefix.isValid());
    QProcess install;
    install.setProcessChannelMode(QProcess::MergedChannels);
    install.start(
        QStringLiteral(MARROWIN_CMAKE),
        {"--install", Testing::inBuildFolder(MARROWIN_BUILD_DIR), "--prefix", prefix.path()});
    ASSERT_TRUE(install.waitForFinished(120000));
    ASSERT_EQ(install.exitCode(), 0) << install.readAll().toStdString();

    const QFileInfo executable(prefix.filePath(QStringLiteral("bin/marrowin")));
    EXPECT_TRUE(executable.isFile());
    EXPECT_TRUE(executable.isExecutable());

    QFile entry(prefix.filePath(QStringLiteral("share/applications/marrowin.desktop")));
    ASSERT_TRUE(entry.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromUtf8(entry.readAll()).split('\n');
    EXPECT_EQ(lines.value(0), "[Desktop Entry]");
    for (const char* line : {"Type=Application", "Name=Marrowin", "Exec=marrowin",
                             "Icon=drive-harddisk", "Categories=System;Filesystem;"})
        EXPECT_TRUE(lines.contains(QString::fromLatin1(line))) << line;
}

namespace {

// A stand-in `claude` that records its pid (whole) in its home and never
// answers; the stubborn one also ignores SIGTERM, and so does everything it
// starts, so that only SIGKILL ends it.
std::string toolThatHangs(bool ignoresTermination) {
    return std::string("#!/bin/sh\n") + (ignoresTermination ? "trap '' TERM\n" : "") +
           "cat > /dev/null\n"
           "echo $$ > \"$HOME/claude-pid.new\"; mv \"$HOME/claude-pid.new\" \"$HOME/claude-pid\"\n"
           "while :; do sleep 1; done\n";
}

bool writeFile(const QString& path, const QByteArray& bytes,
               QFile::Permissions permissions = QFile::ReadOwner | QFile::WriteOwner) {
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() &&
           file.setPermissions(permissions);
}

struct QuitSignalCase {
    const char* name;
    int signal;
    bool toolIgnoresTermination;
    // Sent once the window has gone, while the application still waits for
    // the tool to end; 0 for none.
    int secondSignal = 0;
};

void PrintTo(const QuitSignalCase& c, std::ostream* os) {
    *os << c.name;
}

class QuitBySignal : public ::testing::TestWithParam<QuitSignalCase> {};

} // namespace

// As at a logout: the application, running the AI review of a folder with a
// `claude` that never answers, gets a signal. It quits as its Quit command
// does, ends the tool and exits with status 0.
TEST_P(QuitBySignal, TheApplicationQuitsAndEndsItsClaude) {
    const QuitSignalCase& c = GetParam();
    const QString missing = AppSandbox::missingTool({"Xvfb", "xdotool", "dbus-run-session"});
    if (!missing.isEmpty())
        GTEST_SKIP() << missing.toStdString() << " is not installed (scripts/install-deps)";
    QTemporaryDir sandbox;
    ASSERT_TRUE(sandbox.isValid());
    const QString home = sandbox.filePath(QStringLiteral("home"));
    // One folder large enough for the review to ask about.
    const QString fixture = sandbox.filePath(QStringLiteral("Fixture"));
    ASSERT_TRUE(writeFile(fixture + QStringLiteral("/cache/blob"), QByteArray(60 << 20, 'b')));
    const QString toolPid = home + QStringLiteral("/claude-pid");
    ASSERT_TRUE(writeFile(home + QStringLiteral("/.local/bin/claude"),
                          QByteArray::fromStdString(toolThatHangs(c.toolIgnoresTermination)),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    QProcessEnvironment environment = AppSandbox::environment(home);
    ASSERT_FALSE(environment.isEmpty());
    const QString temporary = sandbox.filePath(QStringLiteral("tmp"));
    ASSERT_TRUE(QDir().mkpath(temporary));
    environment.insert(QStringLiteral("TMPDIR"), temporary);

    DesktopSession session;
    ASSERT_TRUE(session.start(Testing::inBuildFolder(MARROWIN_EXECUTABLE), environment));
    const auto failure = [&session] { return session.log().toStdString(); };
    const QString appName = QStringLiteral("Marrowin");
    std::optional<QString> window;
    ASSERT_TRUE(Testing::waitFor(
        [&] { return (window = session.windowNamed(appName)).has_value(); }, stepLimit, 20ms))
        << "no window; " << failure();
    ASSERT_TRUE(session.xdotool({"windowfocus", "--sync", *window}));

    // Ctrl+O, the folder's path in the panel's name field, Return: a scan
    // with the review, which the panel offers switched on.
    ASSERT_TRUE(session.xdotool({"key", "--clearmodifiers", "ctrl+o"}));
    QString panel;
    ASSERT_TRUE(Testing::waitFor(
        [&] {
            return bool(session.xdotool(
                {"search", "--onlyvisible", "--name", "^Choose a folder to analyze"}, &panel));
        },
        stepLimit, 20ms))
        << "Ctrl+O showed no folder panel; " << failure();
    // Keys typed before the panel has the keyboard would go to the window.
    QString focused;
    ASSERT_TRUE(Testing::waitFor(
        [&] {
            return session.xdotool({"getwindowfocus"}, &focused) &&
                   focused.trimmed() == panel.trimmed();
        },
        stepLimit, 20ms))
        << "the panel never took the keyboard; " << failure();
    ASSERT_TRUE(session.xdotool({"type", "--delay", "20", fixture + QLatin1Char('/')}));
    // A completion list still open would take the Return for itself.
    ASSERT_TRUE(
        Testing::waitFor([&] { return session.windowNamed(appName) == window; }, stepLimit, 20ms));
    ASSERT_TRUE(session.xdotool({"key", "Return"}));
    ASSERT_TRUE(Testing::waitFor([&] { return QFileInfo::exists(toolPid); }, stepLimit, 20ms))
        << "the review never ran claude; windows:\n"
        << session.visibleWindows().toStdString() << "\n"
        << failure();
    QFile pidFile(toolPid);
    ASSERT_TRUE(pidFile.open(QIODevice::ReadOnly));
    const pid_t tool = pidFile.readAll().trimmed().toInt();
    ASSERT_GT(tool, 0);
    const std::optional<qint64> application = session.applicationPid();
    ASSERT_TRUE(application);

    ASSERT_EQ(::kill(pid_t(*application), c.signal), 0);
    if (c.secondSignal != 0) {
        ASSERT_TRUE(
            Testing::waitFor([&] { return !session.windowNamed(appName); }, stepLimit, 20ms))
            << "the window stayed; " << failure();
        // While the tool runs, the application has not finished waiting for
        // it. (A machine slower than the tool's grace period misses this.)
        if (Testing::processIsRunning(tool)) {
            ASSERT_EQ(::kill(pid_t(*application), c.secondSignal), 0);
        }
    }
    const std::optional<int> status = session.waitForExit(stepLimit);
    ASSERT_TRUE(status) << "the application did not end; " << failure();
    EXPECT_EQ(*status, 0) << failure();
    // The application reaped its tool before it exited.
    EXPECT_FALSE(Testing::processIsRunning(tool));
    if (Testing::processIsRunning(tool))
        ::kill(-tool, SIGKILL); // a failed run leaves nothing behind (the tool leads its group)
}

INSTANTIATE_TEST_SUITE_P(
    WindowBinary, QuitBySignal,
    ::testing::Values(QuitSignalCase{"Terminate", SIGTERM, false},
                      QuitSignalCase{"TerminateAToolThatIgnoresIt", SIGTERM, true, SIGINT},
                      QuitSignalCase{"Interrupt", SIGINT, false},
                      QuitSignalCase{"HangUp", SIGHUP, false}),
    [](const ::testing::TestParamInfo<QuitSignalCase>& info) { return info.param.name; });
