// A stand-in file manager for the reveal tests. Run it on a private session
// bus (dbus-run-session -- file_manager_stand_in MODE). It prints
// "ready <bus address>" once it is set up, then one line
// "ShowItems <startup id>|<uri> <uri> …" per call it receives, and quits when
// its standard input closes.
//   answer:  owns org.freedesktop.FileManager1 and answers every call
//   error:   owns the name and answers with an error
//   silent:  owns the name and never answers
//   unowned: leaves the name to nobody
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QSocketNotifier>
#include <QStringList>

#include <cstdio>
#include <unistd.h>

namespace {

void say(const QString& line) {
    std::fputs(qPrintable(line + QLatin1Char('\n')), stdout);
    std::fflush(stdout);
}

} // namespace

class StandIn : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.FileManager1")

public:
    explicit StandIn(QString mode) : mode_(std::move(mode)) {}

public slots:
    Q_SCRIPTABLE void ShowItems(const QStringList& uris, const QString& startupId,
                                const QDBusMessage& message) {
        say(QStringLiteral("ShowItems ") + startupId + QLatin1Char('|') +
            uris.join(QLatin1Char(' ')));
        if (mode_ == QLatin1String("answer"))
            return;
        message.setDelayedReply(true);
        if (mode_ == QLatin1String("error")) {
            QDBusConnection::sessionBus().send(message.createErrorReply(
                QStringLiteral("org.freedesktop.DBus.Error.Failed"), QStringLiteral("refused")));
        }
    }

private:
    QString mode_;
};

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QString mode = argc > 1 ? QString::fromLatin1(argv[1]) : QStringLiteral("answer");
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return 2;

    StandIn standIn(mode);
    if (mode != QLatin1String("unowned")) {
        if (!bus.registerObject(QStringLiteral("/org/freedesktop/FileManager1"), &standIn,
                                QDBusConnection::ExportScriptableSlots) ||
            !bus.registerService(QStringLiteral("org.freedesktop.FileManager1")))
            return 3;
    }

    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, &app, [&] {
        char buffer[256];
        if (read(STDIN_FILENO, buffer, sizeof buffer) <= 0)
            app.quit();
    });
    say(QStringLiteral("ready ") + qEnvironmentVariable("DBUS_SESSION_BUS_ADDRESS"));
    return app.exec();
}

#include "FileManagerStandIn.moc"
