#include "platform/FileManager.h"

#include "tests/support/BuildFolder.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/Waiting.h"

#include <gtest/gtest.h>

#include <QDBusConnection>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <optional>

#include <csignal>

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

private:
    QTemporaryDir dir_;
    ScopedEnvironment path_{"PATH", QFile::encodeName(dir_.path()).toStdString()};
};

std::optional<QString> openAndWait(const QByteArray& folder, int waitMs) {
    std::optional<QString> problem;
    FileManager::openFolder(
        folder, [&](const QString& p) { problem = p; }, waitMs);
    Testing::waitFor([&] { return problem.has_value(); });
    return problem;
}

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
// its manual lists. One that still runs after the wait runs the program that
// shows the folder.
TEST(Reveal, XdgOpenSaysWhyAFolderDidNotOpen) {
    const struct {
        const char* name;
        std::string body;
        QString problem;
        bool lingers = false;
    } cases[] = {
        {"not installed", "", "xdg-open couldn’t open “/srv/a b”: it couldn’t be started"},
        {"no program for folders", "exit 3",
         "xdg-open couldn’t open “/srv/a b”: no program to open folders was found (code 3)."},
        {"a missing folder", "exit 2",
         "xdg-open couldn’t open “/srv/a b”: the folder doesn’t exist (code 2)."},
        {"another code", "exit 9", "xdg-open couldn’t open “/srv/a b”: it ended with code 9."},
        {"killed", "kill -9 $$", "xdg-open couldn’t open “/srv/a b”: it ended abnormally."},
        {"opened", "[ \"$1\" = file:///srv/a%20b ] || exit 1", ""},
        {"still showing it", "echo $$ > \"$(dirname \"$0\")/pid\"; exec sleep 600", "", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        StandInOpener xdgOpen(c.body);
        // Only the lingering one has to be waited out.
        const std::optional<QString> problem =
            openAndWait("/srv/a b", c.lingers ? 200 : int(Testing::waitLimit.count()));
        ASSERT_TRUE(problem.has_value());
        if (c.problem.isEmpty())
            EXPECT_EQ(*problem, QString());
        else
            EXPECT_TRUE(problem->startsWith(c.problem)) << problem->toStdString();
        if (!c.lingers)
            continue;
        // The program that shows the folder is left running; here it is ended.
        QFile pidFile(xdgOpen.file(QStringLiteral("pid")));
        ASSERT_TRUE(Testing::waitFor([&] { return pidFile.size() > 0; }));
        ASSERT_TRUE(pidFile.open(QIODevice::ReadOnly));
        const pid_t pid = pidFile.readAll().trimmed().toInt();
        ASSERT_GT(pid, 0);
        ::kill(pid, SIGKILL);
        // Reaped, and what watched it is gone.
        EXPECT_TRUE(Testing::waitFor([pid] { return ::kill(pid, 0) != 0; }));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}
