#pragma once

#include <cstddef>
#include <functional>
#include <thread>

// Joins worker threads that their owner lets go of without waiting for them.
//
// A thread handed over is asked to stop and joined by a background thread as
// soon as it ends, so that stopping a request never makes its owner (the main
// thread) wait while a program it runs takes its time to end. Only the
// waiting moves: the thread runs to its end as before, so it must own or share
// everything it touches, never borrow from the owner that let go of it.
//
// No thread handed over outlives the application object: the application's
// end waits for every one of them (QCoreApplication's post routines), so they
// may still post to it. A process without one waits at its exit. Safe to use
// from any thread, but not from a thread that was handed over.
//
// Where no thread can start (a process or cgroup thread limit), the thread
// handed over is joined right there, after it was asked to stop: the owner
// waits, but the application neither aborts nor hangs at its end.
namespace Platform::ThreadReaper {

// Asks the thread to stop and has it joined once it ends, in the background
// where possible and here otherwise. Never throws. An empty thread is ignored.
void reap(std::jthread thread);

// The threads handed over that have not been joined yet.
std::size_t pending();

// Blocks until every thread handed over so far, and any handed over meanwhile,
// has been joined.
void waitUntilIdle();

// For tests only: starts the background thread that joins the others in place
// of std::thread, and throws std::system_error as std::thread does when no
// thread can start. An empty function brings std::thread back.
using ThreadStart = std::function<std::thread(std::function<void()> body)>;
void startThreadsForTests(ThreadStart start);

} // namespace Platform::ThreadReaper
