#include "tests/views/DesktopSession.h"

#include "tests/support/Waiting.h"

#include <QDir>
#include <QRandomGenerator>
#include <QRegularExpression>

#include <cerrno>
#include <cstdlib>
#include <memory>
#include <utility>

#include <signal.h>
#include <unistd.h>
#include <xcb/xcb.h>

namespace {

using namespace std::chrono_literals;

// Inside the session bus: tells where it is, runs the application (telling
// its pid) and tells how it ended. The bus stays until the test has finished
// with it (it closes the input).
const char* const inside = R"sh(printf 'DBUS_SESSION_BUS_ADDRESS=%s\n' "$DBUS_SESSION_BUS_ADDRESS"
sh -c 'printf "APP_PID=%s\n" "$$"; exec "$@"' app "$@" </dev/null
status=$?
printf 'STATUS=%s\n' "$status"
read -r finished
exit "$status"
)sh";

constexpr std::chrono::milliseconds startLimit = 120s;
constexpr std::chrono::milliseconds toolLimit = 60s;
constexpr int serverAttempts = 10;
// What the window manager prints once it manages the display.
constexpr char windowManagerReady[] = "WINDOW_MANAGER_READY";

QString announced(const QByteArray& output, const char* name) {
    const QRegularExpression line(QStringLiteral("^%1=(.+)$").arg(QLatin1String(name)),
                                  QRegularExpression::MultilineOption);
    const QRegularExpressionMatch match = line.match(QString::fromLocal8Bit(output));
    return match.hasMatch() ? match.captured(1) : QString();
}

bool groupIsGone(qint64 group) {
    return ::kill(pid_t(-group), 0) != 0 && errno == ESRCH;
}

// Ends what is left of a process group: politely first (the X server removes
// its lock file then), then for certain.
void endGroup(QProcess& leader, qint64 group) {
    ::kill(pid_t(-group), SIGTERM);
    leader.waitForFinished(10000);
    Testing::waitWithoutEvents([group] { return groupIsGone(group); }, 10s);
    ::kill(pid_t(-group), SIGKILL);
    leader.waitForFinished(10000);
}

} // namespace

DesktopSession::~DesktopSession() {
    if (group_ > 0) {
        run_.closeWriteChannel();
        run_.waitForFinished(10000);
        endGroup(run_, group_); // whatever is left when the test gave up half-way
    }
    if (windowManagerGroup_ > 0)
        endGroup(windowManager_, windowManagerGroup_);
    if (serverGroup_ > 0)
        endGroup(server_, serverGroup_);
}

::testing::AssertionResult DesktopSession::startServer() {
    // A display number picked at random from a wide range, not the lowest
    // free one, so that sessions started at once seldom try the same. A
    // number in use, or a server nobody can reach, means another try.
    for (int attempt = 0; attempt < serverAttempts; ++attempt) {
        if (serverGroup_ > 0)
            endGroup(server_, std::exchange(serverGroup_, 0));
        const QString number = QString::number(QRandomGenerator::global()->bounded(100, 30000));
        serverOutput_.clear();
        // A process group of its own, so that the server ends with the
        // session. Only clients on this machine reach it (no TCP), and only
        // through an abstract socket, which goes with the server however it
        // ends: no socket file in /tmp/.X11-unix outlives a killed server. The
        // session is a test's and lives for seconds.
        server_.setChildProcessModifier([] { ::setsid(); });
        // Without -noreset the server starts over whenever its last client
        // leaves (an xdotool call before the application is there), and a
        // client that connects meanwhile is turned away.
        server_.start(QStringLiteral("Xvfb"),
                      {":" + number, "-displayfd", "1", "-noreset", "-nolisten", "tcp", "-nolisten",
                       "unix", "-screen", "0", "1600x1000x24"});
        if (!server_.waitForStarted())
            return ::testing::AssertionFailure() << "Xvfb did not start";
        serverGroup_ = server_.processId();
        // The server writes its display number once it takes connections.
        Testing::waitFor(
            [this] {
                serverOutput_ += server_.readAllStandardOutput();
                serverErrors_ += server_.readAllStandardError();
                return serverOutput_.contains('\n') || server_.state() == QProcess::NotRunning;
            },
            startLimit, 20ms);
        if (serverOutput_.trimmed() != number.toLatin1())
            continue;
        display_ = ":" + number;
        if (xdotool({"getdisplaygeometry"}))
            return ::testing::AssertionSuccess();
        display_.clear();
    }
    return ::testing::AssertionFailure() << "the X server did not start: " << log().toStdString();
}

::testing::AssertionResult
DesktopSession::startWindowManager(const QProcessEnvironment& environment) {
    QProcessEnvironment managerEnvironment = environment;
    managerEnvironment.insert(QStringLiteral("DISPLAY"), display_);
    windowManager_.setProcessEnvironment(managerEnvironment);
    windowManager_.setChildProcessModifier([] { ::setsid(); });
    // Its default configuration: new windows take the focus, a click focuses
    // a window, and the focus does not follow the pointer.
    windowManager_.start(QStringLiteral("openbox"), {"--sm-disable", "--startup",
                                                     QStringLiteral("echo ") + windowManagerReady});
    if (!windowManager_.waitForStarted())
        return ::testing::AssertionFailure() << "openbox did not start";
    windowManagerGroup_ = windowManager_.processId();
    QByteArray output;
    const bool ready = Testing::waitFor(
        [&] {
            output += windowManager_.readAllStandardOutput();
            return output.contains(windowManagerReady) ||
                   windowManager_.state() == QProcess::NotRunning;
        },
        startLimit, 20ms);
    windowManagerErrors_ += windowManager_.readAllStandardError();
    if (!ready || !output.contains(windowManagerReady))
        return ::testing::AssertionFailure()
               << "openbox did not take the display: " << log().toStdString();
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult DesktopSession::start(const QString& executable,
                                                 const QProcessEnvironment& environment,
                                                 WindowManager windowManager) {
    if (::testing::AssertionResult server = startServer(); !server)
        return server;
    if (windowManager == WindowManager::openbox) {
        if (::testing::AssertionResult manager = startWindowManager(environment); !manager)
            return manager;
    }
    QProcessEnvironment runEnvironment = environment;
    runEnvironment.insert(QStringLiteral("DISPLAY"), display_);
    run_.setProcessEnvironment(runEnvironment);
    // A process group of its own: every process the run starts can be ended
    // together.
    run_.setChildProcessModifier([] { ::setsid(); });
    run_.start(QStringLiteral("dbus-run-session"),
               {"--", "sh", "-c", inside, "session", executable});
    if (!run_.waitForStarted())
        return ::testing::AssertionFailure() << "dbus-run-session did not start";
    group_ = run_.processId();

    const bool known = Testing::waitFor(
        [this] {
            readOutput();
            return !busAddress_.isEmpty() || run_.state() == QProcess::NotRunning;
        },
        startLimit, 20ms);
    if (!known || busAddress_.isEmpty())
        return ::testing::AssertionFailure()
               << "the session did not start: " << log().toStdString();
    return ::testing::AssertionSuccess();
}

void DesktopSession::readOutput() {
    output_ += run_.readAllStandardOutput();
    errors_ += run_.readAllStandardError();
    if (busAddress_.isEmpty())
        busAddress_ = announced(output_, "DBUS_SESSION_BUS_ADDRESS");
}

QString DesktopSession::log() {
    readOutput();
    serverErrors_ += server_.readAllStandardError();
    QByteArray text = errors_ + "\n[X server]\n" + serverErrors_;
    if (windowManagerGroup_ > 0) {
        windowManagerErrors_ += windowManager_.readAllStandardError();
        text += "\n[window manager]\n" + windowManagerErrors_;
    }
    return QString::fromLocal8Bit(text);
}

::testing::AssertionResult DesktopSession::xdotool(const QStringList& arguments,
                                                   QString* output) const {
    QProcessEnvironment environment;
    environment.insert(QStringLiteral("PATH"), qEnvironmentVariable("PATH"));
    environment.insert(QStringLiteral("DISPLAY"), display_);
    QProcess tool;
    tool.setProcessEnvironment(environment);
    tool.start(QStringLiteral("xdotool"), arguments);
    if (!tool.waitForFinished(int(toolLimit.count()))) {
        tool.kill();
        tool.waitForFinished();
        return ::testing::AssertionFailure()
               << "xdotool " << arguments.join(' ').toStdString() << " did not finish";
    }
    const QString printed = QString::fromLocal8Bit(tool.readAllStandardOutput());
    if (output)
        *output = printed;
    if (tool.exitStatus() != QProcess::NormalExit || tool.exitCode() != 0)
        return ::testing::AssertionFailure()
               << "xdotool " << arguments.join(' ').toStdString()
               << " failed: " << tool.readAllStandardError().toStdString();
    return ::testing::AssertionSuccess();
}

std::optional<QString> DesktopSession::windowNamed(const QString& title) const {
    QString found;
    const QString pattern = QStringLiteral("^%1$").arg(QRegularExpression::escape(title));
    if (!xdotool({"search", "--onlyvisible", "--name", pattern}, &found))
        return std::nullopt; // none yet
    const QStringList windows = found.split('\n', Qt::SkipEmptyParts);
    if (windows.size() != 1)
        return std::nullopt;
    return windows.first();
}

std::optional<QString> DesktopSession::focusedWindow() const {
    QString focused;
    if (!xdotool({"getwindowfocus"}, &focused))
        return std::nullopt;
    return focused.trimmed();
}

QImage DesktopSession::grab(const QRect& area) const {
    if (area.isEmpty())
        return {};
    const std::unique_ptr<xcb_connection_t, decltype(&xcb_disconnect)> connection(
        xcb_connect(display_.toLocal8Bit().constData(), nullptr), &xcb_disconnect);
    if (xcb_connection_has_error(connection.get()))
        return {};
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection.get())).data;
    if (!screen || screen->root_depth != 24)
        return {};
    const xcb_get_image_cookie_t cookie =
        xcb_get_image(connection.get(), XCB_IMAGE_FORMAT_Z_PIXMAP, screen->root, qint16(area.x()),
                      qint16(area.y()), quint16(area.width()), quint16(area.height()), ~0U);
    const std::unique_ptr<xcb_get_image_reply_t, decltype(&std::free)> reply(
        xcb_get_image_reply(connection.get(), cookie, nullptr), &std::free);
    if (!reply || xcb_get_image_data_length(reply.get()) < area.width() * area.height() * 4)
        return {};
    // A 24-bit screen keeps each pixel in 32 bits, as QImage's RGB32 does.
    return QImage(xcb_get_image_data(reply.get()), area.width(), area.height(), area.width() * 4,
                  QImage::Format_RGB32)
        .copy();
}

QString DesktopSession::visibleWindows() const {
    QString found;
    xdotool({"search", "--onlyvisible", "--name", ""}, &found);
    QStringList lines;
    for (const QString& window : found.split('\n', Qt::SkipEmptyParts)) {
        QString name, geometry;
        xdotool({"getwindowname", window}, &name);
        xdotool({"getwindowgeometry", window}, &geometry);
        lines << window + QStringLiteral(" \"") + name.trimmed() + QStringLiteral("\" ") +
                     geometry.simplified();
    }
    return lines.join('\n');
}

std::optional<qint64> DesktopSession::applicationPid() {
    readOutput();
    const QString pid = announced(output_, "APP_PID");
    if (pid.isEmpty())
        return std::nullopt;
    return pid.toLongLong();
}

std::optional<int> DesktopSession::waitForExit(std::chrono::milliseconds limit) {
    std::optional<int> status;
    Testing::waitFor(
        [&] {
            readOutput();
            const QString announcedStatus = announced(output_, "STATUS");
            if (!announcedStatus.isEmpty())
                status = announcedStatus.toInt();
            return status || run_.state() == QProcess::NotRunning;
        },
        limit, 20ms);
    return status;
}
