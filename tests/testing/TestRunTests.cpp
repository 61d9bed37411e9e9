#include "tests/support/BuildFolder.h"
#include "tests/support/TemporaryFolder.h"
#include "tests/support/Waiting.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>

#include <poll.h>
#include <signal.h>
// Debian 12's C library declares these without C linkage.
extern "C" {
#include <sys/pidfd.h>
}
#include <unistd.h>

namespace {

using namespace std::chrono_literals;

bool hasEnded(int process) {
    pollfd ended{process, POLLIN, 0};
    return ::poll(&ended, 1, 0) != 0;
}

// A test program killed outright (as CTest does at its time limit) leaves
// nothing: its keeper ends the process it started and removes its temporary
// folder. So too when it inherits the mark of a run it is no part of, as a
// shell may carry: here one that names this test program's process id (an
// ancestor's) but another start time, as after the number was given anew.
TEST(TestRunTest, TheKeeperOfAKilledProgramEndsWhatItStartedAndRemovesItsFolder) {
    const struct {
        const char* name;
        QString mark;
    } cases[] = {{"no mark", {}},
                 {"a stale mark", QString::number(::getpid()) + QStringLiteral("-1")}};
    for (const auto& [name, mark] : cases) {
        SCOPED_TRACE(name);
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.remove(QStringLiteral("MARROWIN_TEST_RUN"));
        if (!mark.isEmpty())
            environment.insert(QStringLiteral("MARROWIN_TEST_RUN"), mark);
        QProcess program;
        program.setProcessEnvironment(environment);
        program.start(Testing::inBuildFolder(TEST_RUN_PROBE), {});
        ASSERT_TRUE(program.waitForStarted());
        ASSERT_TRUE(Testing::waitFor(
            [&] { return program.canReadLine() || program.state() == QProcess::NotRunning; }));
        const QStringList told = QString::fromLocal8Bit(program.readLine()).trimmed().split(' ');
        ASSERT_EQ(told.size(), 2) << told.join(' ').toStdString();
        // Not reaped while the program lives, so the number names that process.
        const int child = ::pidfd_open(told[0].toInt(), 0);
        ASSERT_GE(child, 0);
        const QString folder = told[1];
        EXPECT_TRUE(QFileInfo(folder).isDir());

        ::kill(pid_t(program.processId()), SIGKILL);
        program.waitForFinished();
        EXPECT_TRUE(Testing::waitFor([&] { return hasEnded(child); }, 30s, 20ms))
            << "the process the program started still runs";
        EXPECT_TRUE(Testing::waitFor([&] { return !QFileInfo::exists(folder); }, 30s, 20ms))
            << "the program's temporary folder is still there";

        ::pidfd_send_signal(child, SIGKILL, nullptr, 0);
        ::close(child);
        const QString runFolder = QFileInfo(folder).path();
        if (runFolder.startsWith(QDir::tempPath() + '/'))
            Testing::removeTree(QFile::encodeName(runFolder).toStdString());
    }
}

} // namespace
