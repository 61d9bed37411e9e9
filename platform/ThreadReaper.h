#pragma once

#include <cstddef>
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
namespace Platform::ThreadReaper {

// Asks the thread to stop and has it joined once it ends. An empty thread is ignored.
void reap(std::jthread thread);

// The threads handed over that have not been joined yet.
std::size_t pending();

// Blocks until every thread handed over so far, and any handed over meanwhile,
// has been joined.
void waitUntilIdle();

} // namespace Platform::ThreadReaper
