#include "platform/ThreadReaper.h"

#include <QCoreApplication>

#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>
#include <utility>

namespace Platform::ThreadReaper {
namespace {

// The threads waiting to be joined and the one thread that joins them. That
// thread runs only while there is something to join; the next one to start,
// or the wait for idleness, joins it after it has ended.
struct Reaper {
    std::mutex mutex;
    std::condition_variable idle;
    std::deque<std::jthread> waiting;
    bool joining = false;          // the worker holds a thread it is joining
    bool working = false;          // the worker runs
    std::thread worker;            // the current or last worker
    bool atApplicationEnd = false; // the application's end will wait
    ThreadStart start;             // set by tests; empty: std::thread

    ~Reaper() { waitUntilIdle(); }

    void waitUntilIdle() {
        std::thread ended;
        {
            std::unique_lock lock(mutex);
            idle.wait(lock, [this] { return !working; });
            ended = std::move(worker);
        }
        if (ended.joinable())
            ended.join();
    }

    void work() {
        std::unique_lock lock(mutex);
        while (!waiting.empty()) {
            std::jthread thread = std::move(waiting.front());
            waiting.pop_front();
            joining = true;
            lock.unlock();
            thread.join();
            lock.lock();
            joining = false;
        }
        working = false;
        idle.notify_all();
    }

    // A new worker, or an empty thread where none can start. The caller holds
    // the mutex, so the worker finds the state as the caller leaves it.
    std::thread startWorker() {
        try {
            std::function<void()> body = [this] { work(); };
            return start ? start(std::move(body)) : std::thread(std::move(body));
        } catch (const std::exception&) { // std::system_error at a thread limit
            return {};
        }
    }
};

Reaper& reaper() {
    static Reaper instance;
    return instance;
}

void atApplicationEnd() {
    {
        const std::lock_guard lock(reaper().mutex);
        reaper().atApplicationEnd = false;
    }
    reaper().waitUntilIdle();
}

// Has the application's end wait for the threads handed over. Where that
// cannot be arranged (no memory), the process's exit waits for them instead.
void addApplicationEndRoutine() {
    try {
        qAddPostRoutine(atApplicationEnd);
    } catch (const std::exception&) {
        const std::lock_guard lock(reaper().mutex);
        reaper().atApplicationEnd = false;
    }
}

} // namespace

void reap(std::jthread thread) {
    if (!thread.joinable())
        return;
    thread.request_stop();
    Reaper& r = reaper();
    std::thread ended;
    bool addRoutine = false;
    {
        const std::lock_guard lock(r.mutex);
        // Queued first, while nothing else has changed: a failure to queue
        // (no memory) leaves the thread here, to be joined below.
        bool queued = false;
        try {
            r.waiting.push_back(std::move(thread));
            queued = true;
        } catch (const std::exception&) {
        }
        if (queued && !r.working) {
            // Nothing that can throw comes after the worker has started.
            if (std::thread started = r.startWorker(); started.joinable()) {
                ended = std::exchange(r.worker, std::move(started));
                r.working = true;
            } else {
                thread = std::move(r.waiting.back());
                r.waiting.pop_back();
                queued = false;
            }
        }
        if (queued)
            addRoutine = !std::exchange(r.atApplicationEnd, true);
    }
    if (thread.joinable())
        thread.join(); // not handed over: it was asked to stop, so it ends soon
    if (addRoutine)
        addApplicationEndRoutine();
    if (ended.joinable())
        ended.join();
}

std::size_t pending() {
    Reaper& r = reaper();
    const std::lock_guard lock(r.mutex);
    return r.waiting.size() + (r.joining ? 1 : 0);
}

void waitUntilIdle() {
    reaper().waitUntilIdle();
}

void startThreadsForTests(ThreadStart start) {
    Reaper& r = reaper();
    const std::lock_guard lock(r.mutex);
    r.start = std::move(start);
}

} // namespace Platform::ThreadReaper
