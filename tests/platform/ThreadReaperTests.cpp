#include "platform/ThreadReaper.h"

#include "tests/support/Waiting.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <semaphore>
#include <stop_token>
#include <system_error>
#include <thread>

using namespace Platform;

TEST(ThreadReaper, TakesAThreadAtOnceAndJoinsItWhenItEnds) {
    ThreadReaper::reap(std::jthread()); // nothing to join
    EXPECT_EQ(ThreadReaper::pending(), 0u);

    std::atomic<bool> stopSeen = false;
    std::atomic<bool> ended = false;
    std::binary_semaphore mayEnd(0);
    std::jthread thread([&](std::stop_token stop) {
        mayEnd.acquire(); // a thread that takes its time to end
        stopSeen = stop.stop_requested();
        ended = true;
    });
    const std::stop_source stop = thread.get_stop_source();
    ThreadReaper::reap(std::move(thread));
    EXPECT_TRUE(stop.stop_requested()); // asked at once, not once the reaper gets to it
    EXPECT_FALSE(ended);
    EXPECT_EQ(ThreadReaper::pending(), 1u);

    mayEnd.release();
    ThreadReaper::waitUntilIdle();
    EXPECT_TRUE(ended);
    EXPECT_TRUE(stopSeen); // asked to stop when it was handed over
    EXPECT_EQ(ThreadReaper::pending(), 0u);
}

TEST(ThreadReaper, WaitingForIdlenessWaitsForThreadsHandedOverMeanwhile) {
    std::atomic<int> ended = 0;
    std::binary_semaphore mayEnd(0);
    // The first thread, as it ends, hands over a second one, which ends once
    // the reaper asks it to stop.
    std::jthread first([&](std::stop_token) {
        mayEnd.acquire();
        ThreadReaper::reap(std::jthread([&](std::stop_token stop) {
            while (!stop.stop_requested())
                std::this_thread::yield();
            ++ended;
        }));
        ++ended;
    });
    ThreadReaper::reap(std::move(first));
    std::thread waiter([&] {
        ThreadReaper::waitUntilIdle();
        EXPECT_EQ(ended, 2);
    });
    mayEnd.release();
    waiter.join();
    EXPECT_EQ(ThreadReaper::pending(), 0u);

    // The reaper starts again for later threads.
    ThreadReaper::reap(std::jthread([&](std::stop_token) { ++ended; }));
    ThreadReaper::waitUntilIdle();
    EXPECT_EQ(ended, 3);
}

namespace {

// Starts the reaper's own thread as std::thread does, or, while `failing`,
// fails as std::thread does at a thread limit. Tells when a thread it
// started has returned.
class ReaperStarts {
public:
    ReaperStarts() {
        ThreadReaper::waitUntilIdle(); // no thread of the reaper from before
        ThreadReaper::startThreadsForTests([this](std::function<void()> body) {
            if (failing)
                throw std::system_error(
                    std::make_error_code(std::errc::resource_unavailable_try_again));
            ++started;
            return std::thread([this, body = std::move(body)] {
                body();
                returned.release();
            });
        });
    }
    ~ReaperStarts() {
        ThreadReaper::waitUntilIdle();
        ThreadReaper::startThreadsForTests({});
    }
    ReaperStarts(const ReaperStarts&) = delete;
    ReaperStarts& operator=(const ReaperStarts&) = delete;

    std::atomic<bool> failing = false;
    std::atomic<int> started = 0;
    std::counting_semaphore<> returned{0};
};

// A thread that runs until it is asked to stop, or, should no one ask, gives
// up after the waiting limit, so that a missing request fails the test
// instead of hanging it.
struct UntilStopped {
    std::atomic<bool> ended = false;
    std::atomic<bool> stopSeen = false;
    std::jthread thread{[this](std::stop_token stop) {
        Testing::waitWithoutEvents([&stop] { return stop.stop_requested(); });
        stopSeen = stop.stop_requested();
        ended = true;
    }};
};

} // namespace

TEST(ThreadReaper, WhereNoThreadCanStartItJoinsTheThreadInPlaceAndStartsAgainLater) {
    for (const bool earlierReaperThread : {false, true}) {
        SCOPED_TRACE(earlierReaperThread ? "after an earlier reaper thread has returned"
                                         : "with no earlier reaper thread");
        ReaperStarts starts;
        if (earlierReaperThread) {
            ThreadReaper::reap(std::jthread([](std::stop_token) {}));
            starts.returned.acquire(); // returned, not joined yet
        }

        starts.failing = true;
        {
            UntilStopped running;
            ThreadReaper::reap(std::move(running.thread));
            EXPECT_TRUE(running.ended);    // joined before reap() returned
            EXPECT_TRUE(running.stopSeen); // and asked to stop first
            EXPECT_EQ(ThreadReaper::pending(), 0u);
            ThreadReaper::waitUntilIdle(); // returns: nothing is left waiting
        }

        starts.failing = false;
        const int startedBefore = starts.started;
        UntilStopped later;
        ThreadReaper::reap(std::move(later.thread));
        EXPECT_EQ(starts.started, startedBefore + 1); // in the background again
        ThreadReaper::waitUntilIdle();
        EXPECT_TRUE(later.ended);
        EXPECT_TRUE(later.stopSeen);
        EXPECT_EQ(ThreadReaper::pending(), 0u);
    }
}
