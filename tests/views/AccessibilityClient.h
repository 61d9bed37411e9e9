#pragma once

#include <gtest/gtest.h>

#include <QDBusConnection>
#include <QDBusMessage>
#include <QList>
#include <QObject>
#include <QRect>
#include <QString>

#include <functional>
#include <optional>

// One object of an application's accessibility tree: the bus name of the
// application and the object's path there.
struct Accessible {
    QString service;
    QString path;
    bool operator==(const Accessible&) const = default;
};

// One focus change as a screen reader hears it: the object that took the
// focus, with its role, name and place read as the event came in.
struct FocusChange {
    Accessible object;
    QString role;
    QString name;
    QRect extents;
};

// Reads applications' accessibility trees the way an assistive tool does:
// over the accessibility bus (AT-SPI) that the session bus hands out, with
// positions in screen coordinates. Calls that fail (an object that went away)
// answer empty.
class AccessibilityClient : public QObject {
    Q_OBJECT

public:
    // Object states; see the AT-SPI state set.
    enum State {
        active = 1,
        checked = 4,
        enabled = 8,
        focused = 12,
        selected = 23,
        showing = 25,
    };

    AccessibilityClient();
    ~AccessibilityClient() override;

    // Connects to the accessibility bus of the session bus at this address
    // (which starts the bus when needed).
    ::testing::AssertionResult connectTo(const QString& sessionBusAddress);

    // Asks every application to report objects that become visible; see shownSince().
    ::testing::AssertionResult listenForShownObjects();
    // Asks every application to report each object that takes the focus, and
    // reads it at once as a screen reader does; see focusSince().
    ::testing::AssertionResult listenForFocus();

    // The root of the application with this name, once it has registered.
    std::optional<Accessible> application(const QString& name) const;

    QList<Accessible> children(const Accessible& object) const;
    QString role(const Accessible& object) const; // as named by AT-SPI: "push button"
    QString name(const Accessible& object) const;
    bool has(const Accessible& object, State state) const;
    QRect extents(const Accessible& object) const; // on the screen
    QString text(const Accessible& object) const;  // of a text field

    // The first shown object below `root` (depth first) with this role whose
    // name passes the test.
    std::optional<Accessible> find(const Accessible& root, const QString& role,
                                   const std::function<bool(const QString&)>& nameMatches) const;
    std::optional<Accessible> find(const Accessible& root, const QString& role,
                                   const QString& name) const;

    // The objects reported visible since the mark (a count of reports).
    int shownMark() const { return int(shown_.size()); }
    QList<Accessible> shownSince(int mark) const { return shown_.mid(mark); }

    // The focus changes heard since the mark (a count of changes).
    int focusMark() const { return int(focus_.size()); }
    QList<FocusChange> focusSince(int mark) const { return focus_.mid(mark); }

private slots:
    void stateChanged(const QDBusMessage& message);

private:
    ::testing::AssertionResult listenFor(const QString& event);
    QDBusMessage call(const Accessible& object, const QString& interface, const QString& method,
                      const QList<QVariant>& arguments = {}) const;

    QString sessionName_;
    QString busName_;
    std::optional<QDBusConnection> bus_;
    bool receiving_ = false;
    QList<Accessible> shown_;
    QList<FocusChange> focus_;
};
