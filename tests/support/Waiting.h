#pragma once

// Waiting in tests: on a condition, never for a fixed time. The limits only
// decide when a test that waits in vain gives up; a passing test never
// reaches them, so they are generous enough for a loaded machine.

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QMetaObject>
#include <QObject>
#include <QTimer>

#include <chrono>
#include <functional>
#include <thread>

#include <sys/types.h>

namespace Testing {

inline constexpr std::chrono::milliseconds waitLimit = std::chrono::seconds(60);
inline constexpr std::chrono::milliseconds pollInterval{5};

// Runs the event loop until the condition holds; false when it still does
// not after the limit. A condition that asks another process polls less often.
inline bool waitFor(const std::function<bool()>& condition,
                    std::chrono::milliseconds limit = waitLimit,
                    std::chrono::milliseconds interval = pollInterval) {
    if (condition())
        return true;
    const QDeadlineTimer deadline(limit);
    QEventLoop loop;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (condition() || deadline.hasExpired())
            loop.quit();
    });
    poll.start(interval);
    loop.exec();
    return condition();
}

// Polls the condition without handling events, so that whatever is posted to
// this thread meanwhile stays queued; false when it still does not hold after
// the limit.
inline bool waitWithoutEvents(const std::function<bool()>& condition,
                              std::chrono::milliseconds limit = waitLimit) {
    const QDeadlineTimer deadline(limit);
    while (!condition()) {
        if (deadline.hasExpired())
            return false;
        std::this_thread::sleep_for(pollInterval);
    }
    return true;
}

// Delivers every event already posted to this thread (queued calls from
// workers that have ended, say) and waits for nothing.
inline void deliverPostedEvents() {
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
}

// Posts a call to this thread and runs the event loop until it is handled:
// true when the condition held at that moment, so that what the caller did
// before left the event loop free to turn.
inline bool holdsWhenAPostedCallRuns(const std::function<bool()>& condition) {
    bool handled = false;
    bool held = false;
    QObject context;
    QMetaObject::invokeMethod(
        &context,
        [&] {
            handled = true;
            held = condition();
        },
        Qt::QueuedConnection);
    return waitFor([&handled] { return handled; }) && held;
}

// Runs the event loop until every timer of this thread that falls due within
// the given time from now has fired. Qt fires due timers in the order of
// their deadlines, so a timer of its own, due twice as late and precise, ends
// the wait right after theirs however slowly a loaded machine runs them.
inline void runTimersDueWithin(std::chrono::milliseconds time) {
    bool passed = false;
    QTimer after;
    after.setTimerType(Qt::PreciseTimer);
    after.setSingleShot(true);
    QObject::connect(&after, &QTimer::timeout, [&passed] { passed = true; });
    after.start(2 * time);
    waitFor([&passed] { return passed; });
}

// The threads of this process, as /proc lists them.
inline int threadCount() {
    return static_cast<int>(QDir(QStringLiteral("/proc/self/task"))
                                .entryList(QDir::Dirs | QDir::NoDotAndDotDot)
                                .size());
}

// Waits, without handling events, until the process is back to the given
// number of threads. A joined thread leaves /proc a moment after the join.
inline bool threadsBackTo(int threads) {
    return waitWithoutEvents([threads] { return threadCount() <= threads; });
}

// True while the process exists and is not a zombie.
inline bool processIsRunning(pid_t pid) {
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (pid <= 0 || !stat.open(QIODevice::ReadOnly))
        return false;
    const QByteArray line = stat.readAll();
    const qsizetype close = line.lastIndexOf(')');
    return close >= 0 && close + 2 < line.size() && line[close + 2] != 'Z' &&
           line[close + 2] != 'X';
}

// Waits, without handling events, for a process that was just ended to go.
inline bool processEnds(pid_t pid) {
    return waitWithoutEvents([pid] { return !processIsRunning(pid); });
}

} // namespace Testing
