#include "platform/FileManager.h"

#include "core/FileURL.h"
#include "platform/PathText.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QFile>
#include <QProcess>
#include <QStringList>

#include <memory>

#include <unistd.h>

namespace Platform::FileManager {
namespace {

constexpr int answerTimeoutMs = 2000;

void finish(const RevealDone& done, RevealOutcome outcome) {
    if (done)
        done(outcome);
}

// Why the file manager's service did not show the items.
QString serviceProblem(const QDBusConnection& bus, const QDBusError& error) {
    if (!bus.isConnected())
        return QStringLiteral("no session bus is running");
    return error.message().isEmpty() ? error.name() : error.message();
}

// The parent folders opened one by one, and what came of each.
struct Opening {
    QString serviceProblem;
    RevealDone done;
    int waiting = 0;
    bool anyOpened = false;
    QStringList problems;
};

void openParents(const QList<QByteArray>& paths, const FolderOpener& openFolder,
                 const QString& serviceProblem, RevealDone done) {
    QList<QByteArray> parents;
    for (const QByteArray& path : paths) {
        const QByteArray parent = parentOf(path);
        if (!parents.contains(parent))
            parents.append(parent);
    }
    auto opening = std::make_shared<Opening>();
    opening->serviceProblem = serviceProblem;
    opening->done = std::move(done);
    opening->waiting = int(parents.size());
    const auto opened = [opening](const QString& problem) {
        if (problem.isEmpty())
            opening->anyOpened = true;
        else
            opening->problems.append(QStringLiteral("• ") + problem);
        if (--opening->waiting > 0)
            return;
        if (opening->anyOpened)
            return finish(opening->done, {RevealRoute::parentFolders, {}});
        finish(opening->done,
               {RevealRoute::none,
                QStringLiteral("No file manager answered, and the enclosing folder couldn’t be "
                               "opened either.\n\n• The file manager service: ") +
                    opening->serviceProblem + QLatin1Char('\n') +
                    opening->problems.join(QLatin1Char('\n'))});
    };
    for (const QByteArray& parent : parents) {
        if (openFolder)
            openFolder(parent, opened);
        else
            opened(QStringLiteral("No way to open folders is set up."));
    }
}

// The parent of the xdg-open runs not yet ended, itself never deleted: a run
// still going when the application quits is left running (it may be running
// the program that shows the folder, which a deleted QProcess would kill), and
// what watches it stays reachable rather than lost.
QObject* openerRuns() {
    static QObject* const runs = new QObject;
    return runs;
}

// Why xdg-open ended without opening the folder, from its exit status as its
// manual lists them.
QString exitProblem(int code) {
    switch (code) {
    case 1:
        return QStringLiteral("it didn’t understand its arguments (code 1)");
    case 2:
        return QStringLiteral("the folder doesn’t exist (code 2)");
    case 3:
        return QStringLiteral("no program to open folders was found (code 3)");
    case 4:
        return QStringLiteral("the program that opens folders failed (code 4)");
    default:
        return QStringLiteral("it ended with code %1").arg(code);
    }
}

} // namespace

QString failureTitle() {
    return QStringLiteral("Couldn’t Show in File Manager");
}

QString fileUri(const QByteArray& path) {
    return QString::fromStdString(DiskCore::FileURL{path.toStdString(), false}.absoluteString());
}

void openFolder(const QByteArray& folder, FolderOpened done) {
    auto* process = new QProcess(openerRuns());
    process->setProgram(QStringLiteral("xdg-open"));
    // A URI keeps every byte of the name, whatever the locale makes of it.
    process->setArguments({fileUri(folder)});
    process->setStandardInputFile(QProcess::nullDevice());
    // What it prints goes where the application's own output goes; a pipe
    // would break once the application has ended, under a program that lives on.
    process->setProcessChannelMode(QProcess::ForwardedChannels);
    // Away from the application's session: the terminal's Ctrl+C and hang-up
    // do not reach the program it opens.
    process->setChildProcessModifier([] { ::setsid(); });

    // Only its end tells: a busy machine may take seconds to fail, and one that
    // runs the program showing the folder ends when that program does.
    const auto said = std::make_shared<bool>(false);
    const QString shown = QFile::decodeName(folder);
    const auto tell = [said, done = std::move(done), shown](const QString& problem) {
        if (*said)
            return;
        *said = true;
        if (done)
            done(problem.isEmpty()
                     ? QString()
                     : QStringLiteral("xdg-open couldn’t open “%1”: %2.").arg(shown, problem));
    };
    QObject::connect(
        process, &QProcess::errorOccurred, process, [process, tell](QProcess::ProcessError error) {
            if (error != QProcess::FailedToStart)
                return;
            tell(QStringLiteral("it couldn’t be started (%1)").arg(process->errorString()));
            process->deleteLater();
        });
    QObject::connect(process, &QProcess::finished, process,
                     [process, tell](int code, QProcess::ExitStatus status) {
                         if (status == QProcess::CrashExit)
                             tell(QStringLiteral("it ended abnormally"));
                         else
                             tell(code == 0 ? QString() : exitProblem(code));
                         process->deleteLater();
                     });
    process->start();
}

void reveal(const QList<QByteArray>& paths, RevealDone done) {
    reveal(
        paths, QDBusConnection::sessionBus(),
        [](const QByteArray& folder, FolderOpened opened) {
            openFolder(folder, std::move(opened));
        },
        answerTimeoutMs, std::move(done));
}

void reveal(const QList<QByteArray>& paths, const QDBusConnection& bus,
            const FolderOpener& openFolder, int timeoutMs, RevealDone done) {
    if (paths.isEmpty())
        return finish(done, {});
    if (!bus.isConnected())
        return openParents(paths, openFolder, serviceProblem(bus, {}), std::move(done));

    QStringList uris;
    for (const QByteArray& path : paths)
        uris.append(fileUri(path));
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.FileManager1"),
        QStringLiteral("/org/freedesktop/FileManager1"),
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItems"));
    call << uris << QString();

    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call, timeoutMs));
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher,
                     [paths, openFolder, done, bus](QDBusPendingCallWatcher* self) {
                         self->deleteLater();
                         if (!self->isError())
                             return finish(done, {RevealRoute::fileManager, {}});
                         openParents(paths, openFolder, serviceProblem(bus, self->error()), done);
                     });
}

} // namespace Platform::FileManager
