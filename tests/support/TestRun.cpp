#include "tests/support/TestRun.h"

#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <thread>
#include <utility>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace Testing {

namespace {

using namespace std::chrono_literals;

constexpr char markName[] = "MARROWIN_TEST_RUN";
// How long what is still running at the end may take to go by itself, and
// how long an asked process has before it is killed.
constexpr auto settleLimit = 10s;
constexpr auto termLimit = 5s;

std::string readAll(const std::string& path) {
    std::string content;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return content;
    char buffer[4096];
    for (ssize_t n; (n = ::read(fd, buffer, sizeof buffer)) > 0;)
        content.append(buffer, std::size_t(n));
    ::close(fd);
    return content;
}

struct Marked {
    pid_t pid;
    std::string command;
};

// The running processes whose environment holds the mark. One that has ended
// but was not yet reaped shows an empty environment and counts as gone.
std::vector<Marked> markedProcesses(const std::string& mark) {
    std::vector<Marked> found;
    DIR* proc = ::opendir("/proc");
    if (proc == nullptr)
        return found;
    const std::string entry = std::string(1, '\0') + mark + '\0';
    while (const dirent* process = ::readdir(proc)) {
        char* end = nullptr;
        const long pid = std::strtol(process->d_name, &end, 10);
        if (pid <= 0 || *end != '\0' || pid == ::getpid())
            continue;
        const std::string folder = std::string("/proc/") + process->d_name;
        if (('\0' + readAll(folder + "/environ")).find(entry) == std::string::npos)
            continue;
        std::string command = readAll(folder + "/cmdline");
        std::replace(command.begin(), command.end(), '\0', ' ');
        found.push_back({pid_t(pid), command});
    }
    ::closedir(proc);
    return found;
}

bool waitUntilNoneIsMarked(const std::string& mark, std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!markedProcesses(mark).empty()) {
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(20ms);
    }
    return true;
}

// Asks every marked process to end, then kills what is still there.
void endMarkedProcesses(const std::string& mark) {
    for (const Marked& process : markedProcesses(mark))
        ::kill(process.pid, SIGTERM);
    if (waitUntilNoneIsMarked(mark, termLimit))
        return;
    for (const Marked& process : markedProcesses(mark))
        ::kill(process.pid, SIGKILL);
    waitUntilNoneIsMarked(mark, termLimit);
}

// The keeper: out of the program's process group and session, with nothing of
// the program's open but the pipe, whose end of file tells that the program
// has ended.
[[noreturn]] void keep(int programEnded, const std::string& mark, const std::string& folder) {
    ::setsid();
    if (::chdir("/") != 0)
        ::_exit(1);
    const int null = ::open("/dev/null", O_RDWR);
    for (int fd = 0; fd <= 2; ++fd)
        ::dup2(null, fd);
    ::dup2(programEnded, 3);
    ::close_range(4, ~0U, 0);
    for (char byte;;) {
        const ssize_t n = ::read(3, &byte, 1);
        if (n == 0 || (n < 0 && errno != EINTR))
            break;
    }
    endMarkedProcesses(mark);
    removeTree(folder);
    ::_exit(0);
}

bool makeFolder(const std::string& path, mode_t mode) {
    return ::mkdir(path.c_str(), mode) == 0 && ::chmod(path.c_str(), mode) == 0;
}

std::string printable(const std::string& name) {
    std::string shown;
    for (const char c : name) {
        if (c >= 0x20 && c < 0x7f) {
            shown += c;
        } else {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\x%02x",
                          unsigned(static_cast<unsigned char>(c)));
            shown += escaped;
        }
    }
    return shown;
}

std::vector<std::string> entriesOf(const std::string& path) {
    std::vector<std::string> names;
    DIR* dir = ::opendir(path.c_str());
    if (dir == nullptr)
        return names;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        if (name != "." && name != "..")
            names.push_back(name);
    }
    ::closedir(dir);
    return names;
}

} // namespace

TestRun::TestRun() {
    // A test program that a test started (to stand for the application) is
    // part of that test's run: the outer keeper ends what it leaves.
    if (GTEST_FLAG_GET(list_tests) || std::getenv(markName))
        return;
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/marrowin-run-XXXXXX";
    // The temporary folder may be used by every user, as /tmp is: a test
    // that runs a step as another user makes files there too.
    if (::mkdtemp(pattern.data()) == nullptr || ::chmod(pattern.c_str(), 0755) != 0 ||
        !makeFolder(pattern + "/tmp", 01777)) {
        std::perror("cannot make the tests' temporary folder");
        std::exit(1);
    }
    folder_ = pattern;
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if ((runtime == nullptr || *runtime == '\0') && makeFolder(folder_ + "/run", 0700))
        ::setenv("XDG_RUNTIME_DIR", (folder_ + "/run").c_str(), 1);
    ::setenv("TMPDIR", (folder_ + "/tmp").c_str(), 1);
    const std::string value =
        std::to_string(::getpid()) + '-' + std::to_string(std::random_device()());
    ::setenv(markName, value.c_str(), 1);
    mark_ = std::string(markName) + '=' + value;

    // The program keeps the pipe's other end open (it is closed in whatever it
    // starts) until it ends.
    int pipe[2];
    if (::pipe2(pipe, O_CLOEXEC) != 0) {
        std::perror("cannot start the tests' keeper");
        std::exit(1);
    }
    const pid_t middle = ::fork();
    if (middle == 0) {
        if (::fork() == 0)
            keep(pipe[0], mark_, folder_);
        ::_exit(0);
    }
    ::close(pipe[0]);
    if (middle > 0)
        ::waitpid(middle, nullptr, 0);
}

int TestRun::finish(int status) {
    if (folder_.empty())
        return status;
    bool left = false;
    if (!waitUntilNoneIsMarked(mark_, settleLimit)) {
        for (const Marked& process : markedProcesses(mark_))
            std::fprintf(stderr, "Left running: %d %s\n", int(process.pid),
                         printable(process.command).c_str());
        endMarkedProcesses(mark_);
        left = true;
    }
    for (const std::string& name : entriesOf(folder_ + "/tmp")) {
        std::fprintf(stderr, "Left in the temporary folder: %s\n", printable(name).c_str());
        left = true;
    }
    removeTree(folder_);
    if (left)
        std::fprintf(stderr, "[  FAILED  ] The tests left the processes or files above behind.\n");
    return left && status == 0 ? 1 : status;
}

} // namespace Testing
