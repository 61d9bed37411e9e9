#pragma once

#include <QCoreApplication>
#include <QMetaObject>
#include <QPointer>

#include <memory>
#include <utility>

// Hands what a worker thread produced to the main thread: call runs there
// later, from the event loop, with the receiver, but only if the receiver
// still exists by then. Safe to call from any thread. The call is queued on
// the application object, so a receiver that the call releases for the last
// time goes outside its own event handling.
template <typename Receiver, typename Call>
void handToMainThread(std::weak_ptr<Receiver> receiver, Call call) {
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [receiver = std::move(receiver), call = std::move(call)]() mutable {
            if (const std::shared_ptr<Receiver> alive = receiver.lock())
                call(*alive);
        },
        Qt::QueuedConnection);
}

// The same for a QObject that is not shared: it is guarded by a QPointer,
// which the caller makes on the receiver's (main) thread.
template <typename Receiver, typename Call>
void handToMainThread(QPointer<Receiver> receiver, Call call) {
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [receiver = std::move(receiver), call = std::move(call)]() mutable {
            if (receiver)
                call(*receiver);
        },
        Qt::QueuedConnection);
}
