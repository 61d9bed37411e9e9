#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>

namespace {

// Starts the executable on a virtual X server, waits for its window, reports
// the window's size, presses Ctrl+Q in it and waits (with a deadline) for the
// process to end, reporting how it ended.
const char* const session = R"sh(app_path=$1
"$app_path" & app=$!
win=$(timeout 60 xdotool search --sync --onlyvisible --name '^Marrowin$' | head -n 1)
if [ -z "$win" ]; then echo "no window"; kill "$app"; exit 3; fi
xdotool getwindowgeometry --shell "$win"
xdotool windowfocus --sync "$win"
xdotool key --clearmodifiers ctrl+q
deadline=$(( $(date +%s) + 60 ))
while kill -0 "$app" 2>/dev/null; do
    if [ "$(date +%s)" -ge "$deadline" ]; then echo "still running"; kill "$app"; exit 4; fi
    sleep 0.05
done
wait "$app"
echo "status=$?"
)sh";

int shellValue(const QString& output, const QString& name) {
    const QRegularExpression line(QStringLiteral("^%1=(\\d+)$").arg(name),
                                  QRegularExpression::MultilineOption);
    const QRegularExpressionMatch match = line.match(output);
    return match.hasMatch() ? match.captured(1).toInt() : -1;
}

} // namespace

TEST(WindowBinary, TheRealWindowOpensAtLeastAtItsMinimumSizeAndCtrlQQuitsIt) {
    for (const char* tool : {"xvfb-run", "xdotool", "xauth"}) {
        if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty())
            GTEST_SKIP() << tool << " is not installed (scripts/install-deps installs it)";
    }
    // A home of its own, so the run reads and writes none of the user's settings.
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(QStringLiteral("QT_QPA_PLATFORM")); // the real window, on the X server
    environment.remove(QStringLiteral("DISPLAY"));
    environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
    environment.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
    environment.insert(QStringLiteral("HOME"), home.path());
    // In the sanitizer build: the X keyboard library hands strndup names that
    // end at the length given, not at a NUL, which the strict string checks
    // take for an overflow.
    if (environment.contains(QStringLiteral("ASAN_OPTIONS"))) {
        environment.insert(QStringLiteral("ASAN_OPTIONS"),
                           environment.value(QStringLiteral("ASAN_OPTIONS")) +
                               QStringLiteral(":strict_string_checks=0"));
    }
    for (const char* variable : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME",
                                 "XDG_STATE_HOME", "XDG_RUNTIME_DIR"}) {
        const QString folder = home.filePath(QString::fromLatin1(variable).toLower());
        ASSERT_TRUE(QDir().mkpath(folder));
        QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        environment.insert(QString::fromLatin1(variable), folder);
    }

    QProcess run;
    run.setProcessEnvironment(environment);
    run.setProcessChannelMode(QProcess::MergedChannels);
    run.start(QStringLiteral("xvfb-run"),
              {"-a", "-s", "-screen 0 1600x1000x24", "sh", "-c", session, "session",
               QStringLiteral(MARROWIN_EXECUTABLE)});
    ASSERT_TRUE(run.waitForStarted());
    ASSERT_TRUE(run.waitForFinished(240000)) << "the session did not end";
    const QString output = QString::fromLocal8Bit(run.readAll());
    ASSERT_EQ(run.exitCode(), 0) << output.toStdString();

    EXPECT_GE(shellValue(output, "WIDTH"), 900) << output.toStdString();
    EXPECT_GE(shellValue(output, "HEIGHT"), 620) << output.toStdString();
    EXPECT_EQ(shellValue(output, "status"), 0) << output.toStdString();
}

TEST(WindowBinary, InstallingPlacesTheExecutableAndItsDesktopEntry) {
    QTemporaryDir prefix;
    ASSERT_TRUE(prefix.isValid());
    QProcess install;
    install.setProcessChannelMode(QProcess::MergedChannels);
    install.start(QStringLiteral(MARROWIN_CMAKE),
                  {"--install", QStringLiteral(MARROWIN_BUILD_DIR), "--prefix", prefix.path()});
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
