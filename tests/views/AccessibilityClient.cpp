/*
 * Reads applications' AT-SPI accessibility trees over D-Bus for tests, as a screen reader would.
 * connectTo must come first: it opens a privately named session bus connection, asks org.a11y.Bus
 * for the accessibility bus address, and opens a second named connection there, held in bus_.
 * Every reader goes through call, which blocks for up to callLimit and answers an empty message on
 * any failure, so each reader then answers an empty value. listenFor registers events with the
 * registry and subscribes once to StateChanged signals. stateChanged then appends shown objects to
 * shown_ and focus changes, read at once, to focus_.
 */
#include "tests/views/AccessibilityClient.h"

#include <QDBusArgument>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QUuid>

namespace {

// A loaded machine (or a sanitizer build) answers slowly; a call that takes
// longer than this has failed.
constexpr int callLimit = 60000;

const QString registry = QStringLiteral("org.a11y.atspi.Registry");
const QString rootPath = QStringLiteral("/org/a11y/atspi/accessible/root");
const QString accessibleInterface = QStringLiteral("org.a11y.atspi.Accessible");

// A fresh UUID in each name keeps connectToBus from handing back a connection that is already open
// under the same name, so each client gets its own.
QString uniqueConnectionName(const char* what) {
    return QStringLiteral("accessibility-%1-%2")
        .arg(QLatin1String(what), QUuid::createUuid().toString(QUuid::WithoutBraces));
}

} // namespace

AccessibilityClient::AccessibilityClient() = default;

AccessibilityClient::~AccessibilityClient() {
    // Releases the held connection object before the named connections are closed by name.
    bus_.reset();
    // An empty name means connectTo never got that far, so there is nothing to disconnect.
    if (!busName_.isEmpty())
        QDBusConnection::disconnectFromBus(busName_);
    if (!sessionName_.isEmpty())
        QDBusConnection::disconnectFromBus(sessionName_);
}

::testing::AssertionResult AccessibilityClient::connectTo(const QString& sessionBusAddress) {
    sessionName_ = uniqueConnectionName("session");
    QDBusConnection session = QDBusConnection::connectToBus(sessionBusAddress, sessionName_);
    if (!session.isConnected())
        return ::testing::AssertionFailure()
               << "no session bus: " << session.lastError().message().toStdString();
    // Asking for the address starts the accessibility bus, and the
    // application's bridge joins it as soon as it appears.
    QDBusMessage ask = QDBusMessage::createMethodCall(
        QStringLiteral("org.a11y.Bus"), QStringLiteral("/org/a11y/bus"),
        QStringLiteral("org.a11y.Bus"), QStringLiteral("GetAddress"));
    // A reply carries the accessibility bus address as its first argument; an error or a timeout
    // carries none.
    const QDBusMessage address = session.call(ask, QDBus::Block, callLimit);
    if (address.type() != QDBusMessage::ReplyMessage || address.arguments().isEmpty())
        return ::testing::AssertionFailure()
               << "no accessibility bus: " << address.errorMessage().toStdString();

    busName_ = uniqueConnectionName("bus");
    // bus_ is kept even when the connection fails, so later calls reach it and answer empty rather
    // than failing the not-connected check.
    bus_ = QDBusConnection::connectToBus(address.arguments().first().toString(), busName_);
    if (!bus_->isConnected())
        return ::testing::AssertionFailure() << "cannot reach the accessibility bus: "
                                             << bus_->lastError().message().toStdString();
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult AccessibilityClient::listenFor(const QString& event) {
    if (!bus_)
        return ::testing::AssertionFailure() << "not connected";
    // The signal match is added only once, however many events are registered afterwards.
    if (!receiving_) {
        // Empty service and path match StateChanged signals from every application.
        if (!bus_->connect(QString(), QString(), QStringLiteral("org.a11y.atspi.Event.Object"),
                           QStringLiteral("StateChanged"), this, SLOT(stateChanged(QDBusMessage))))
            return ::testing::AssertionFailure() << "cannot receive state changes";
        receiving_ = true;
    }
    // Applications send only the events somebody registered for.
    QDBusMessage registration =
        QDBusMessage::createMethodCall(registry, QStringLiteral("/org/a11y/atspi/registry"),
                                       registry, QStringLiteral("RegisterEvent"));
    registration << event << QStringList() << QString();
    // The registration is synchronous, so once it succeeds, events sent afterwards can reach
    // stateChanged.
    const QDBusMessage reply = bus_->call(registration, QDBus::Block, callLimit);
    if (reply.type() != QDBusMessage::ReplyMessage)
        return ::testing::AssertionFailure() << "cannot register for " << event.toStdString()
                                             << ": " << reply.errorMessage().toStdString();
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult AccessibilityClient::listenForShownObjects() {
    return listenFor(QStringLiteral("object:state-changed:showing"));
}

::testing::AssertionResult AccessibilityClient::listenForFocus() {
    return listenFor(QStringLiteral("object:state-changed:focused"));
}

// arguments[0] names the state and arguments[1] is 1 when the state turns on. A state turning off,
// or a message with fewer than two arguments, is ignored. A focus change is read with blocking
// calls right here, so it records the object as it was when the event arrived.
void AccessibilityClient::stateChanged(const QDBusMessage& message) {
    const QList<QVariant> arguments = message.arguments();
    if (arguments.size() < 2 || arguments[1].toInt() != 1)
        return;
    const Accessible object{message.service(), message.path()};
    const QString state = arguments[0].toString();
    if (state == QLatin1String("showing"))
        shown_.append(object);
    else if (state == QLatin1String("focused"))
        focus_.append({object, role(object), name(object), extents(object)});
}

// A default QDBusMessage has no arguments, so every caller's isEmpty check covers not being
// connected, an error reply and a timeout alike.
QDBusMessage AccessibilityClient::call(const Accessible& object, const QString& interface,
                                       const QString& method,
                                       const QList<QVariant>& arguments) const {
    if (!bus_)
        return {};
    QDBusMessage message =
        QDBusMessage::createMethodCall(object.service, object.path, interface, method);
    message.setArguments(arguments);
    const QDBusMessage reply = bus_->call(message, QDBus::Block, callLimit);
    return reply.type() == QDBusMessage::ReplyMessage ? reply : QDBusMessage();
}

// The registry root's children are the applications' roots. The first whose name matches is
// returned, and none when not connected.
std::optional<Accessible> AccessibilityClient::application(const QString& name) const {
    for (const Accessible& candidate : children({registry, rootPath})) {
        if (this->name(candidate) == name)
            return candidate;
    }
    return std::nullopt;
}

// GetChildren answers an array of (bus name, object path) structures; an empty reply gives an
// empty list.
QList<Accessible> AccessibilityClient::children(const Accessible& object) const {
    const QDBusMessage reply = call(object, accessibleInterface, QStringLiteral("GetChildren"));
    QList<Accessible> found;
    if (reply.arguments().isEmpty())
        return found;
    const QDBusArgument list = reply.arguments().first().value<QDBusArgument>();
    list.beginArray();
    while (!list.atEnd()) {
        Accessible child;
        QDBusObjectPath path;
        list.beginStructure();
        list >> child.service >> path;
        list.endStructure();
        child.path = path.path();
        found.append(child);
    }
    list.endArray();
    return found;
}

QString AccessibilityClient::role(const Accessible& object) const {
    const QDBusMessage reply = call(object, accessibleInterface, QStringLiteral("GetRoleName"));
    return reply.arguments().isEmpty() ? QString() : reply.arguments().first().toString();
}

QString AccessibilityClient::name(const Accessible& object) const {
    const QDBusMessage reply =
        call(object, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"),
             {accessibleInterface, QStringLiteral("Name")});
    if (reply.arguments().isEmpty())
        return {};
    return reply.arguments().first().value<QDBusVariant>().variant().toString();
}

// GetState answers 32-bit words in which state n is bit n % 32 of word n / 32. For showing (25)
// that is word 0, bit 25; a state past the last word answers false.
bool AccessibilityClient::has(const Accessible& object, State state) const {
    const QDBusMessage reply = call(object, accessibleInterface, QStringLiteral("GetState"));
    if (reply.arguments().isEmpty())
        return false;
    QList<uint> words;
    reply.arguments().first().value<QDBusArgument>() >> words;
    const int bit = int(state);
    return bit / 32 < words.size() && (words[bit / 32] >> (bit % 32)) & 1U;
}

// Coordinate type 0 asks for screen coordinates; the reply is a structure of x, y, width and
// height.
QRect AccessibilityClient::extents(const Accessible& object) const {
    constexpr uint screenCoordinates = 0;
    const QDBusMessage reply = call(object, QStringLiteral("org.a11y.atspi.Component"),
                                    QStringLiteral("GetExtents"), {screenCoordinates});
    if (reply.arguments().isEmpty())
        return {};
    int x = 0, y = 0, width = 0, height = 0;
    const QDBusArgument box = reply.arguments().first().value<QDBusArgument>();
    box.beginStructure();
    box >> x >> y >> width >> height;
    box.endStructure();
    return {x, y, width, height};
}

// Offsets 0 and -1 ask for the text from its start to its end.
QString AccessibilityClient::text(const Accessible& object) const {
    const QDBusMessage reply =
        call(object, QStringLiteral("org.a11y.atspi.Text"), QStringLiteral("GetText"), {0, -1});
    return reply.arguments().isEmpty() ? QString() : reply.arguments().first().toString();
}

std::optional<Accessible>
AccessibilityClient::find(const Accessible& root, const QString& role,
                          const std::function<bool(const QString&)>& nameMatches) const {
    // Deep enough for any window here; an object listed below itself cannot
    // make the search run forever.
    constexpr int deepest = 40;
    // Checks the object itself first, so root can match. The && order reads the name only when the
    // role matches, and the showing state only when the name passes, each being a blocking call.
    const std::function<std::optional<Accessible>(const Accessible&, int)> search =
        [&](const Accessible& object, int depth) -> std::optional<Accessible> {
        if (this->role(object) == role && nameMatches(name(object)) && has(object, showing))
            return object;
        // Root is depth 0, so objects deeper than 40 levels below root are never visited.
        if (depth >= deepest)
            return std::nullopt;
        for (const Accessible& child : children(object)) {
            if (const std::optional<Accessible> found = search(child, depth + 1))
                return found;
        }
        return std::nullopt;
    };
    return search(root, 0);
}

// The exact-name form of the search above.
std::optional<Accessible> AccessibilityClient::find(const Accessible& root, const QString& role,
                                                    const QString& name) const {
    return find(root, role, [&name](const QString& candidate) { return candidate == name; });
}
