#include "tests/support/Waiting.h"
#include "tests/views/AppSandbox.h"
#include "tests/views/DesktopSession.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

namespace {

using namespace std::chrono_literals;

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
    ASSERT_TRUE(session.start(QStringLiteral(MARROWIN_EXECUTABLE), environment));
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
