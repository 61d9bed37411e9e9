#include "tests/support/TestRun.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

// A test program's run for the tests of its keeper: starts a process that
// would wait ten minutes, leaves a locked folder with a file in its temporary
// folder, writes the process's number and the temporary folder on a line of
// standard output, and waits to be killed.
int main() {
    Testing::TestRun run;
    const std::string folder = std::getenv("TMPDIR");
    const std::string left = folder + "/left";
    ::mkdir(left.c_str(), 0700);
    std::ofstream(left + "/file") << "left behind\n";
    ::chmod(left.c_str(), 0);
    const pid_t child = ::fork();
    if (child == 0) {
        ::execlp("sleep", "sleep", "600", nullptr);
        ::_exit(127);
    }
    std::printf("%d %s\n", int(child), folder.c_str());
    std::fflush(stdout);
    for (;;)
        ::pause();
}
