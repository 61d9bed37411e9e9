#include "platform/ThreadReaper.h"

#include <gtest/gtest.h>

#include <atomic>
#include <semaphore>
#include <stop_token>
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
    ThreadReaper::reap(std::move(thread));
    EXPECT_FALSE(thread.joinable());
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
