#include "platform/FileManager.h"

#include "tests/support/Waiting.h"

#include <gtest/gtest.h>

#include <QDBusConnection>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <optional>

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
                        QStringLiteral(FILE_MANAGER_STAND_IN), mode});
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

std::optional<RevealRoute> revealAndWait(const QList<QByteArray>& paths, const QDBusConnection& bus,
                                         const FileManager::FolderOpener& opener, int timeoutMs) {
    std::optional<RevealRoute> route;
    FileManager::reveal(paths, bus, opener, timeoutMs, [&](RevealRoute r) { route = r; });
    Testing::waitFor([&] { return route.has_value(); });
    return route;
}

const QList<QByteArray> items = {"/srv/a/with space", "/srv/a/100%", "/srv/b/line\nfeed\xFF"};

} // namespace

TEST(Reveal, TheFileManagerShowsTheItemsOrTheirFoldersOpenInstead) {
    if (QStandardPaths::findExecutable(QStringLiteral("dbus-run-session")).isEmpty())
        GTEST_SKIP() << "dbus-run-session is missing (scripts/install-deps installs dbus)";
    const struct {
        const char* mode;
        bool callArrives;
        bool openerWorks;
        RevealRoute expected;
    } cases[] = {
        {"answer", true, true, RevealRoute::fileManager},
        {"error", true, true, RevealRoute::parentFolders},
        {"silent", true, true, RevealRoute::parentFolders},
        {"unowned", false, true, RevealRoute::parentFolders},
        {"unowned", false, false, RevealRoute::none},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        StandInBus standIn(QString::fromLatin1(c.mode));
        ASSERT_TRUE(standIn.problem().isEmpty()) << qPrintable(standIn.problem());
        QList<QByteArray> opened;
        const auto opener = [&](const QByteArray& folder) {
            opened.append(folder);
            return c.openerWorks;
        };

        // Only the silent file manager has to be waited out; the others answer, so a
        // generous time-out costs nothing and holds on a loaded machine.
        const int timeoutMs = QLatin1String(c.mode) == QLatin1String("silent") ? 500 : 10000;
        EXPECT_EQ(revealAndWait(items, standIn.connection(), opener, timeoutMs), c.expected);
        if (c.callArrives) {
            // Every byte of the paths survives as a percent escape; the startup id is empty.
            EXPECT_EQ(standIn.nextLine(),
                      "ShowItems |file:///srv/a/with%20space file:///srv/a/100%25 "
                      "file:///srv/b/line%0Afeed%FF");
        }
        const QList<QByteArray> parents = {"/srv/a", "/srv/b"};
        EXPECT_EQ(opened, c.expected == RevealRoute::fileManager ? QList<QByteArray>() : parents);
    }
}

TEST(Reveal, WithoutABusTheParentFolderOpens) {
    QList<QByteArray> opened;
    const auto opener = [&](const QByteArray& folder) {
        opened.append(folder);
        return true;
    };
    const QDBusConnection noBus(QStringLiteral("no such connection"));
    ASSERT_FALSE(noBus.isConnected());

    EXPECT_EQ(revealAndWait({"/srv/a/file", "/top"}, noBus, opener, 500),
              RevealRoute::parentFolders);
    EXPECT_EQ(opened, (QList<QByteArray>{"/srv/a", "/"}));
    EXPECT_EQ(revealAndWait({}, noBus, opener, 500), RevealRoute::none);
}
