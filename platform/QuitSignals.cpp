/*
 * Carries quit signals into Qt through a pipe written by the handler. The constructor makes a
 * non-blocking pipe and publishes its write end in handlerPipe. It then installs onQuitSignal for
 * each signal not ignored at start, saving the earlier handling in previous. The handler writes
 * one byte per signal, and the notifier calls readPipe on the event loop, which emits
 * quitRequested once per byte. The destructor restores the saved handling of the handled signals
 * only, then clears handlerPipe before closing the pipe.
 */
#include "platform/QuitSignals.h"

#include <QSocketNotifier>

#include <array>
#include <atomic>
#include <cerrno>
#include <csignal>

#include <fcntl.h>
#include <unistd.h>

namespace Platform {
namespace {

constexpr std::array<int, 3> quitSignals = {SIGTERM, SIGINT, SIGHUP};

// What the handler writes to; -1 while no object handles the signals.
std::atomic<int> handlerPipe{-1};
// The handler may interrupt any code, so it must not touch anything that could hold a lock.
static_assert(std::atomic<int>::is_always_lock_free, "the handler may only use lock-free atomics");

// The handling each signal had before, by its place in quitSignals.
std::array<struct sigaction, quitSignals.size()> previous{};

extern "C" void onQuitSignal(int signal) {
    // write may change errno, and the interrupted code must find its own value.
    const int savedErrno = errno;
    const int fd = handlerPipe.load(std::memory_order_relaxed);
    if (fd >= 0) {
        // A full pipe already holds a request to quit: this one may go.
        const auto byte = static_cast<unsigned char>(signal);
        [[maybe_unused]] const ssize_t written = ::write(fd, &byte, 1);
    }
    errno = savedErrno;
}

bool startedIgnored(int signal) {
    struct sigaction current {};
    return ::sigaction(signal, nullptr, &current) == 0 && current.sa_handler == SIG_IGN;
}

} // namespace

QuitSignals::QuitSignals(QObject* parent) : QObject(parent) {
    int fds[2];
    // Non-blocking, the handler never waits on a full pipe and readPipe stops once the pipe is
    // drained.
    if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0)
        return; // the signals keep their default: they end the process
    readEnd_ = fds[0];
    writeEnd_ = fds[1];
    notifier_ = new QSocketNotifier(readEnd_, QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, &QuitSignals::readPipe);
    // Published before any handler is installed, so the first signal caught already finds the
    // pipe.
    handlerPipe.store(writeEnd_);

    struct sigaction action {};
    action.sa_handler = onQuitSignal;
    action.sa_flags = SA_RESTART;
    // The other quit signals are blocked while the handler runs, so one handler never interrupts
    // another.
    sigemptyset(&action.sa_mask);
    for (const int signal : quitSignals)
        sigaddset(&action.sa_mask, signal);
    for (std::size_t i = 0; i < quitSignals.size(); ++i) {
        const int signal = quitSignals[i];
        if (startedIgnored(signal))
            continue;
        // Only signals whose handler was installed are recorded, and only those get their earlier
        // handling back.
        if (::sigaction(signal, &action, &previous[i]) == 0)
            handled_.push_back(signal);
    }
}

QuitSignals::~QuitSignals() {
    for (std::size_t i = 0; i < quitSignals.size(); ++i) {
        for (const int signal : handled_) {
            if (signal == quitSignals[i])
                ::sigaction(signal, &previous[i], nullptr);
        }
    }
    handlerPipe.store(-1);
    delete notifier_;
    if (readEnd_ >= 0)
        ::close(readEnd_);
    if (writeEnd_ >= 0)
        ::close(writeEnd_);
}

void QuitSignals::readPipe() {
    unsigned char received[64];
    for (;;) {
        // Reads until the non-blocking pipe is empty, when read fails with EAGAIN and n is
        // negative.
        const ssize_t n = ::read(readEnd_, received, sizeof received);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return;
        for (ssize_t i = 0; i < n; ++i)
            emit quitRequested(received[i]);
    }
}

} // namespace Platform
