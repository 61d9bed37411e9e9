#include "platform/FileManager.h"

#include "tests/support/BuildFolder.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/Waiting.h"

#include <gtest/gtest.h>

#include <QDBusConnection>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <memory>
#include <optional>

#include <csignal>
#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using Platform::FileManager::RevealRoute;
namespace FileManager = Platform::FileManager;

namespace {

// A session bus that starts no services on demand, so that a file manager
// installed on the machine never stands in for the missing one.
constexpr char busConfig[] = R"(<!DOCTYPE busconfig PUBLIC
 "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:tmpdir=/tmp</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
)";

// A stand-in file manager on a private session bus of its own (see
// standin/FileManagerStandIn.cpp); the bus goes away with it.
class StandInBus {
public:
    explicit StandInBus(const QString& mode) {
        QFile config(configDir_.filePath(QStringLiteral("bus.conf")));
        if (!config.open(QIODevice::WriteOnly) || config.write(busConfig) < 0) {
            problem_ = QStringLiteral("cannot write the bus configuration");
            return;
        }
        config.close();
        process_.start(QStringLiteral("dbus-run-session"),
                       {QStringLiteral("--config-file=") + config.fileName(), QStringLiteral("--"),
                        Testing::inBuildFolder(FILE_MANAGER_STAND_IN), mode});
        const QByteArray line = nextLine();
        if (!line.startsWith("ready ")) {
            problem_ = QStringLiteral("the stand-in did not start: ") +
                       QString::fromLocal8Bit(line + process_.readAllStandardError());
            return;
        }
        connection_ = QDBusConnection::connectToBus(QString::fromUtf8(line.mid(6)), name_);
        if (!connection_.isConnected())
            problem_ = QStringLiteral("cannot reach the stand-in's bus");
    }

    ~StandInBus() {
        QDBusConnection::disconnectFromBus(name_);
        process_.closeWriteChannel();
        if (!process_.waitForFinished(10000)) {
            process_.kill();
            process_.waitForFinished();
        }
    }

    QString problem() const { return problem_; }
    const QDBusConnection& connection() const { return connection_; }

    // The next line the stand-in prints, or nothing when it prints none.
    QByteArray nextLine() {
        while (!process_.canReadLine()) {
            if (!process_.waitForReadyRead(static_cast<int>(Testing::waitLimit.count())))
                return {};
        }
        return process_.readLine().trimmed();
    }

private:
    QTemporaryDir configDir_;
    QProcess process_;
    QString name_ = QStringLiteral("reveal-stand-in");
    QDBusConnection connection_{QString()};
    QString problem_;
};

std::optional<FileManager::RevealOutcome> revealAndWait(const QList<QByteArray>& paths,
                                                        const QDBusConnection& bus,
                                                        const FileManager::FolderOpener& opener,
                                                        int timeoutMs) {
    std::optional<FileManager::RevealOutcome> outcome;
    FileManager::reveal(paths, bus, opener, timeoutMs,
                        [&](const FileManager::RevealOutcome& o) { outcome = o; });
    Testing::waitFor([&] { return outcome.has_value(); });
    return outcome;
}

const QList<QByteArray> items = {"/srv/a/with space", "/srv/a/100%", "/srv/b/line\nfeed\xFF"};

// A stand-in xdg-open (a /bin/sh script) alone on the application's PATH while
// it lives.
class StandInOpener {
public:
    explicit StandInOpener(const std::string& body) {
        if (body.empty())
            return; // no xdg-open at all
        QFile script(dir_.filePath(QStringLiteral("xdg-open")));
        if (script.open(QIODevice::WriteOnly))
            script.write(QByteArray("#!/bin/sh\nPATH=/usr/bin:/bin\n") + body.c_str() + "\n");
        script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    QString file(const QString& name) const { return dir_.filePath(name); }
    QString path() const { return dir_.path(); }

private:
    QTemporaryDir dir_;
    ScopedEnvironment path_{"PATH", QFile::encodeName(dir_.path()).toStdString()};
};

std::optional<QString> openAndWait(const QByteArray& folder) {
    std::optional<QString> problem;
    FileManager::openFolder(folder, [&](const QString& p) { problem = p; });
    Testing::waitFor([&] { return problem.has_value(); });
    return problem;
}

// A stand-in xdg-open that notes its process ID, then runs until it is
// released and ends with the code it is given. Killed if never released.
class HeldOpener {
public:
    HeldOpener() {
        fifoMade_ = ::mkfifo(QFile::encodeName(xdgOpen_.file("release")).constData(), 0600) == 0;
    }
    ~HeldOpener() {
        if (const pid_t pid = noted(); pid > 0 && Testing::processIsRunning(pid)) {
            ::kill(pid, SIGKILL);
            Testing::processEnds(pid);
        }
    }
    HeldOpener(const HeldOpener&) = delete;
    HeldOpener& operator=(const HeldOpener&) = delete;

    bool ready() const { return fifoMade_; }

    // Its process ID once it runs; 0 when it does not start.
    pid_t started() const {
        Testing::waitFor([this] { return noted() > 0; });
        return noted();
    }

    // Lets it end with the code; false when it does not take it.
    bool release(int code) const {
        int fd = -1;
        // It opens its end of the pipe once it has noted its ID.
        Testing::waitFor([&] {
            if (fd < 0)
                fd = ::open(QFile::encodeName(xdgOpen_.file("release")).constData(),
                            O_WRONLY | O_NONBLOCK | O_CLOEXEC);
            return fd >= 0;
        });
        if (fd < 0)
            return false;
        const QByteArray line = QByteArray::number(code) + '\n';
        const bool written = ::write(fd, line.constData(), size_t(line.size())) == line.size();
        ::close(fd);
        return written;
    }

private:
    pid_t noted() const {
        QFile pidFile(xdgOpen_.file(QStringLiteral("pid")));
        return pidFile.open(QIODevice::ReadOnly) ? pidFile.readAll().trimmed().toInt() : 0;
    }

    StandInOpener xdgOpen_{"dir=\"$(dirname \"$0\")\"; echo $$ > \"$dir/pid\"; "
                           "read code < \"$dir/release\"; exit \"$code\""};
    bool fifoMade_ = false;
};

// Set in the copy of this program that a test runs as the application that quits.
constexpr char quitsWhileOpening[] = "REVEAL_TESTS_QUIT_WHILE_OPENING";

} // namespace

TEST(Reveal, TheFileManagerShowsTheItemsOrTheirFoldersOpenInstead) {
    if (QStandardPaths::findExecutable(QStringLiteral("dbus-run-session")).isEmpty())
        GTEST_SKIP() << "dbus-run-session is missing (scripts/install-deps installs dbus)";
    const struct {
        const char* mode;
        bool callArrives;
        bool openerWorks;
        RevealRoute expected;
        const char* serviceSaid; // in the problem, for route none
    } cases[] = {
        {"answer", true, true, RevealRoute::fileManager, nullptr},
        {"error", true, true, RevealRoute::parentFolders, nullptr},
        {"silent", true, true, RevealRoute::parentFolders, nullptr},
        {"unowned", false, true, RevealRoute::parentFolders, nullptr},
        {"unowned", false, false, RevealRoute::none, "org.freedesktop.FileManager1"},
        {"error", true, false, RevealRoute::none, "refused"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        StandInBus standIn(QString::fromLatin1(c.mode));
        ASSERT_TRUE(standIn.problem().isEmpty()) << qPrintable(standIn.problem());
        QList<QByteArray> opened;
        const auto opener = [&](const QByteArray& folder, FileManager::FolderOpened done) {
            opened.append(folder);
            done(c.openerWorks ? QString() : QStringLiteral("cannot open ") + folder);
        };

        // Only the silent file manager has to be waited out; the others answer, so a
        // generous time-out costs nothing and holds on a loaded machine.
        const int timeoutMs = QLatin1String(c.mode) == QLatin1String("silent") ? 500 : 10000;
        const auto outcome = revealAndWait(items, standIn.connection(), opener, timeoutMs);
        ASSERT_TRUE(outcome.has_value());
        EXPECT_EQ(outcome->route, c.expected);
        if (c.callArrives) {
            // Every byte of the paths survives as a percent escape; the startup id is empty.
            EXPECT_EQ(standIn.nextLine(),
                      "ShowItems |file:///srv/a/with%20space file:///srv/a/100%25 "
                      "file:///srv/b/line%0Afeed%FF");
        }
        const QList<QByteArray> parents = {"/srv/a", "/srv/b"};
        EXPECT_EQ(opened, c.expected == RevealRoute::fileManager ? QList<QByteArray>() : parents);
        // Only a reveal that showed nothing says why, with what each way answered.
        if (c.serviceSaid) {
            EXPECT_TRUE(outcome->problem.startsWith("No file manager answered"));
            for (const QString& said :
                 {QString::fromLatin1(c.serviceSaid), QStringLiteral("cannot open /srv/a"),
                  QStringLiteral("cannot open /srv/b")})
                EXPECT_TRUE(outcome->problem.contains(said)) << outcome->problem.toStdString();
        } else {
            EXPECT_EQ(outcome->problem, QString());
        }
    }
}

TEST(Reveal, WithoutABusTheParentFolderOpens) {
    QList<QByteArray> opened;
    bool works = true;
    const auto opener = [&](const QByteArray& folder, FileManager::FolderOpened done) {
        opened.append(folder);
        done(works ? QString() : QStringLiteral("no way"));
    };
    const QDBusConnection noBus(QStringLiteral("no such connection"));
    ASSERT_FALSE(noBus.isConnected());

    EXPECT_EQ(revealAndWait({"/srv/a/file", "/top"}, noBus, opener, 500)->route,
              RevealRoute::parentFolders);
    EXPECT_EQ(opened, (QList<QByteArray>{"/srv/a", "/"}));
    EXPECT_EQ(revealAndWait({}, noBus, opener, 500)->route, RevealRoute::none);
    works = false;
    const auto outcome = revealAndWait({"/srv/a/file"}, noBus, opener, 500);
    EXPECT_EQ(outcome->route, RevealRoute::none);
    EXPECT_EQ(outcome->problem,
              "No file manager answered, and the enclosing folder couldn’t be opened either.\n\n"
              "• The file manager service: no session bus is running\n• no way");
}

// xdg-open fails in its own words: missing, or ending with one of the errors
// its manual lists.
TEST(Reveal, XdgOpenSaysWhyAFolderDidNotOpen) {
    const struct {
        const char* name;
        std::string body;
        QString problem;
    } cases[] = {
        {"not installed", "", "xdg-open couldn’t open “/srv/a b”: it couldn’t be started"},
        {"no program for folders", "exit 3",
         "xdg-open couldn’t open “/srv/a b”: no program to open folders was found (code 3)."},
        {"a missing folder", "exit 2",
         "xdg-open couldn’t open “/srv/a b”: the folder doesn’t exist (code 2)."},
        {"another code", "exit 9", "xdg-open couldn’t open “/srv/a b”: it ended with code 9."},
        {"killed", "kill -9 $$", "xdg-open couldn’t open “/srv/a b”: it ended abnormally."},
        {"opened", "[ \"$1\" = file:///srv/a%20b ] || exit 1", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        StandInOpener xdgOpen(c.body);
        const std::optional<QString> problem = openAndWait("/srv/a b");
        ASSERT_TRUE(problem.has_value());
        if (c.problem.isEmpty())
            EXPECT_EQ(*problem, QString());
        else
            EXPECT_TRUE(problem->startsWith(c.problem)) << problem->toStdString();
    }
}

// xdg-open is watched to its end, however long it runs: on a busy machine it
// fails only after seconds, and it may run the program that shows the folder
// until the user closes that. Nothing is told while it runs, also once every
// timer due within seconds has fired (a watch that gives up after a while
// would tell by then); a late failure still reaches whoever revealed the
// items, and a late success says nothing.
TEST(Reveal, AnXdgOpenIsWatchedToItsEnd) {
    using namespace std::chrono_literals;
    const QDBusConnection noBus(QStringLiteral("no such connection"));
    const struct {
        const char* name;
        int code;
        std::chrono::milliseconds held; // past the timers due within this time
        RevealRoute route;
        QString problem;
    } cases[] = {
        {"it fails late", 4, 3s, RevealRoute::none,
         "No file manager answered, and the enclosing folder couldn’t be opened either.\n\n"
         "• The file manager service: no session bus is running\n"
         "• xdg-open couldn’t open “/srv/a”: the program that opens folders failed (code 4)."},
        {"the file manager it ran is closed", 0, 0ms, RevealRoute::parentFolders, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        HeldOpener xdgOpen;
        ASSERT_TRUE(xdgOpen.ready());
        // Shared: the answer may come after this scope when a check fails.
        const auto outcome = std::make_shared<std::optional<FileManager::RevealOutcome>>();
        FileManager::reveal(
            {"/srv/a/file"}, noBus,
            [](const QByteArray& folder, FileManager::FolderOpened done) {
                FileManager::openFolder(folder, std::move(done));
            },
            500, [outcome](const FileManager::RevealOutcome& o) { *outcome = o; });
        const pid_t pid = xdgOpen.started();
        ASSERT_GT(pid, 0);
        // While it runs the event loop turns and nothing is told.
        Testing::runTimersDueWithin(c.held);
        EXPECT_TRUE(Testing::holdsWhenAPostedCallRuns([&] { return !outcome->has_value(); }));
        EXPECT_TRUE(Testing::processIsRunning(pid));

        ASSERT_TRUE(xdgOpen.release(c.code));
        ASSERT_TRUE(Testing::waitFor([&] { return outcome->has_value(); }));
        EXPECT_EQ((*outcome)->route, c.route);
        EXPECT_EQ((*outcome)->problem, c.problem);
    }
}

// An xdg-open still running when the application quits is left running: it
// runs the program that shows the folder. This program runs a copy of itself
// as the application, and adopts what that copy leaves behind to end it.
TEST(Reveal, AnXdgOpenStillRunningOutlivesTheApplication) {
    if (const QString dir = qEnvironmentVariable(quitsWhileOpening); !dir.isEmpty()) {
        // The copy: quits as soon as xdg-open runs.
        FileManager::openFolder("/srv/a", {});
        QFile pidFile(dir + QStringLiteral("/pid"));
        ASSERT_TRUE(Testing::waitFor([&] { return pidFile.size() > 0; }));
        return;
    }
    StandInOpener xdgOpen("echo $$ > \"$(dirname \"$0\")/pid\"; exec sleep 600");
    ASSERT_EQ(::prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QString::fromLatin1(quitsWhileOpening), xdgOpen.path());
    QProcess application;
    application.setProcessEnvironment(environment);
    application.setStandardOutputFile(QProcess::nullDevice());
    application.setStandardErrorFile(QProcess::nullDevice());
    application.start(
        QCoreApplication::applicationFilePath(),
        {QStringLiteral("--gtest_filter=Reveal.AnXdgOpenStillRunningOutlivesTheApplication")});
    const bool quit = application.waitForFinished(int(Testing::waitLimit.count()));

    QFile pidFile(xdgOpen.file(QStringLiteral("pid")));
    const pid_t pid = pidFile.open(QIODevice::ReadOnly) ? pidFile.readAll().trimmed().toInt() : 0;
    const bool outlived = pid > 0 && Testing::processIsRunning(pid);
    if (pid > 0 && ::kill(pid, SIGKILL) == 0)
        ::waitpid(pid, nullptr, 0); // adopted when the application quit
    ::prctl(PR_SET_CHILD_SUBREAPER, 0);
    ASSERT_TRUE(quit);
    EXPECT_EQ(application.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(application.exitCode(), 0);
    EXPECT_TRUE(outlived);
}
