#pragma once

#include <string>

namespace Testing {

// One run of a test program, which leaves nothing behind however it ends.
//
// Made at the start of main, before any thread or child process: the program
// gets a temporary folder of its own (TMPDIR, and XDG_RUNTIME_DIR where none
// is set), and every program it starts carries the run's mark in its
// environment, as does everything those start in turn. A keeper process,
// which is no child of the program's, waits for the program to end in any way
// (a crash, a sanitizer's report, SIGKILL at CTest's time limit) and then ends
// every process that carries the mark (SIGTERM, then SIGKILL) and removes the
// folder. A parent-death signal would reach only the program's own children,
// and only while the thread that started each lives.
//
// The mark names the run by its program's process id and start time, which
// no other process shares, after the names of the runs around it. A test
// program that one of this run's tests started (to stand for the application,
// say) belongs to this run and starts none of its own. Any other program that
// inherits a mark (from a shell that carries one, or from a run that has
// ended) starts its own run, and keeps the names it inherited, so that a run
// around it that may still be going ends what it starts too. Processes are
// found through /proc and signalled through pid file descriptors, so that a
// number given anew to another process is never hit.
//
// Listing the tests (--gtest_list_tests) runs without any of this.
class TestRun {
public:
    TestRun();
    TestRun(const TestRun&) = delete;
    TestRun& operator=(const TestRun&) = delete;

    // At the end of the tests: ends what they left running and removes what
    // they left in the temporary folder. Answers the tests' status, or a
    // failure when they left anything, which it names on standard error.
    int finish(int status);

private:
    std::string folder_;
    std::string run_; // the name in the mark of this run's processes
};

} // namespace Testing
