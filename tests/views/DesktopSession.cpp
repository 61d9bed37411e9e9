#include "tests/views/DesktopSession.h"

#include "tests/support/Waiting.h"

#include <QDir>
#include <QRegularExpression>

#include <cerrno>

#include <signal.h>
#include <unistd.h>

namespace {

using namespace std::chrono_literals;

// Inside the X server and the session bus: tells where both are, runs the
// application and tells how it ended. The display and the bus stay until the
// test has finished with them (it closes the input), so that a key which quits
// the application never loses its display half-way.
const char* const inside = R"sh(printf 'DISPLAY=%s\nDBUS_SESSION_BUS_ADDRESS=%s\n' \
    "$DISPLAY" "$DBUS_SESSION_BUS_ADDRESS"
"$@" </dev/null
status=$?
printf 'STATUS=%s\n' "$status"
read -r finished
exit "$status"
)sh";

constexpr std::chrono::milliseconds startLimit = 120s;
constexpr std::chrono::milliseconds toolLimit = 60s;

QString announced(const QByteArray& output, const char* name) {
    const QRegularExpression line(QStringLiteral("^%1=(.+)$").arg(QLatin1String(name)),
                                  QRegularExpression::MultilineOption);
    const QRegularExpressionMatch match = line.match(QString::fromLocal8Bit(output));
    return match.hasMatch() ? match.captured(1) : QString();
}

bool groupIsGone(qint64 group) {
    return ::kill(pid_t(-group), 0) != 0 && errno == ESRCH;
}

} // namespace

DesktopSession::DesktopSession(const QString& sandbox)
    : authority_(QDir(sandbox).filePath(QStringLiteral("Xauthority"))) {}

DesktopSession::~DesktopSession() {
    if (group_ <= 0)
        return;
    run_.closeWriteChannel();
    run_.waitForFinished(10000);
    // Whatever is left (the test gave up half-way): politely first, so the X
    // server removes its lock file; then for certain.
    ::kill(pid_t(-group_), SIGTERM);
    run_.waitForFinished(10000);
    Testing::waitWithoutEvents([this] { return groupIsGone(group_); }, 10s);
    ::kill(pid_t(-group_), SIGKILL);
    run_.waitForFinished(10000);
}

::testing::AssertionResult DesktopSession::start(const QString& executable,
                                                 const QProcessEnvironment& environment) {
    run_.setProcessEnvironment(environment);
    // A process group of its own: every process the run starts can be ended
    // together.
    run_.setChildProcessModifier([] { ::setsid(); });
    run_.start(QStringLiteral("xvfb-run"),
               {"-a", "-f", authority_, "-s", "-screen 0 1600x1000x24", "dbus-run-session", "--",
                "sh", "-c", inside, "session", executable});
    if (!run_.waitForStarted())
        return ::testing::AssertionFailure() << "xvfb-run did not start";
    group_ = run_.processId();

    const bool known = Testing::waitFor(
        [this] {
            readOutput();
            return (!display_.isEmpty() && !busAddress_.isEmpty()) ||
                   run_.state() == QProcess::NotRunning;
        },
        startLimit, 20ms);
    if (!known || display_.isEmpty() || busAddress_.isEmpty())
        return ::testing::AssertionFailure()
               << "the session did not start: " << log().toStdString();
    return ::testing::AssertionSuccess();
}

void DesktopSession::readOutput() {
    output_ += run_.readAllStandardOutput();
    errors_ += run_.readAllStandardError();
    if (display_.isEmpty())
        display_ = announced(output_, "DISPLAY");
    if (busAddress_.isEmpty())
        busAddress_ = announced(output_, "DBUS_SESSION_BUS_ADDRESS");
}

QString DesktopSession::log() {
    readOutput();
    return QString::fromLocal8Bit(errors_);
}

::testing::AssertionResult DesktopSession::xdotool(const QStringList& arguments,
                                                   QString* output) const {
    QProcessEnvironment environment;
    environment.insert(QStringLiteral("PATH"), qEnvironmentVariable("PATH"));
    environment.insert(QStringLiteral("DISPLAY"), display_);
    environment.insert(QStringLiteral("XAUTHORITY"), authority_);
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
