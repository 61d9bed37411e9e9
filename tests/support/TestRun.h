#pragma once

#include <string>

namespace Testing {

// One run of a test program, which leaves nothing behind however it ends.
//
// Made at the start of main, before any thread or child process: the program
// gets a temporary folder of its own (TMPDIR, and XDG_RUNTIME_DIR where none
// is set), and every program it starts carries a mark in its environment, as
// does everything those start in turn. A keeper process, which is no child of
// the program's, waits for the program to end in any way (a crash, a
// sanitizer's report, SIGKILL at CTest's time limit) and then ends every
// marked process (SIGTERM, then SIGKILL) and removes the folder. A
// parent-death signal would reach only the program's own children, and only
// while the thread that started each lives.
//
// Listing the tests (--gtest_list_tests) runs without any of this, and so does
// a test program that a test starts: it belongs to the run that started it.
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
    std::string mark_; // NAME=value, as the environment holds it
};

} // namespace Testing
