#include "tests/support/TestRun.h"

#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <sstream>
#include <thread>
#include <utility>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
// Debian 12's C library declares these without C linkage.
extern "C" {
#include <sys/pidfd.h>
}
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

// The mark in an environment as /proc shows it (NAME=value entries, each
// ended by a NUL): the runs the process belongs to, outermost first.
std::string markIn(const std::string& environment) {
    const std::string prefix = std::string(markName) + '=';
    for (std::size_t start = 0; start < environment.size();) {
        std::size_t end = environment.find('\0', start);
        if (end == std::string::npos)
            end = environment.size();
        if (environment.compare(start, prefix.size(), prefix) == 0)
            return environment.substr(start + prefix.size(), end - start - prefix.size());
        start = end + 1;
    }
    return {};
}

bool belongsTo(const std::string& mark, const std::string& run) {
    return (' ' + mark + ' ').find(' ' + run + ' ') != std::string::npos;
}

// A process of a run: a pid file descriptor, which stays with that very
// process even once its number is given to another, and the command line for
// messages.
class Marked {
public:
    Marked(int handle, pid_t pid) : handle_(handle), pid_(pid) {}
    ~Marked() {
        if (handle_ >= 0)
            ::close(handle_);
    }
    Marked(Marked&& other) noexcept
        : handle_(std::exchange(other.handle_, -1)), pid_(other.pid_),
          command_(std::move(other.command_)) {}
    Marked(const Marked&) = delete;
    Marked& operator=(const Marked&) = delete;
    Marked& operator=(Marked&&) = delete;

    pid_t pid() const { return pid_; }
    const std::string& command() const { return command_; }
    void setCommand(std::string command) { command_ = std::move(command); }
    // Readable once the process has ended (reaped or not).
    bool hasEnded() const {
        pollfd ended{handle_, POLLIN, 0};
        return ::poll(&ended, 1, 0) != 0;
    }
    void signal(int number) const { ::pidfd_send_signal(handle_, number, nullptr, 0); }

private:
    int handle_;
    pid_t pid_;
    std::string command_;
};

// The running processes whose environment holds the run's mark. One that has
// ended but was not yet reaped shows an empty environment and counts as gone.
// The handle is opened first and the process checked to run still after its
// environment was read: until it ends, its number names it alone, so what was
// read was its own.
std::vector<Marked> markedProcesses(const std::string& run) {
    std::vector<Marked> found;
    DIR* proc = ::opendir("/proc");
    if (proc == nullptr)
        return found;
    while (const dirent* process = ::readdir(proc)) {
        char* end = nullptr;
        const long pid = std::strtol(process->d_name, &end, 10);
        if (pid <= 0 || *end != '\0' || pid == ::getpid())
            continue;
        const int handle = ::pidfd_open(pid_t(pid), 0);
        if (handle < 0)
            continue;
        Marked candidate(handle, pid_t(pid));
        const std::string folder = std::string("/proc/") + process->d_name;
        if (!belongsTo(markIn(readAll(folder + "/environ")), run))
            continue;
        std::string command = readAll(folder + "/cmdline");
        std::replace(command.begin(), command.end(), '\0', ' ');
        candidate.setCommand(std::move(command));
        if (!candidate.hasEnded())
            found.push_back(std::move(candidate));
    }
    ::closedir(proc);
    return found;
}

bool waitUntilNoneIsMarked(const std::string& run, std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!markedProcesses(run).empty()) {
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(20ms);
    }
    return true;
}

// Asks every marked process to end, then kills what is still there.
void endMarkedProcesses(const std::string& run) {
    for (const Marked& process : markedProcesses(run))
        process.signal(SIGTERM);
    if (waitUntilNoneIsMarked(run, termLimit))
        return;
    for (const Marked& process : markedProcesses(run))
        process.signal(SIGKILL);
    waitUntilNoneIsMarked(run, termLimit);
}

// The keeper: out of the program's process group and session, with nothing of
// the program's open but the pipe, whose end of file tells that the program
// has ended. The keeper of a run around this one, which ends what carries its
// mark (this keeper too), asks it with SIGTERM, which it lets pass: its own
// work ends soon after the program's.
[[noreturn]] void keep(int programEnded, const std::string& run, const std::string& folder) {
    ::setsid();
    ::signal(SIGTERM, SIG_IGN);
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
    endMarkedProcesses(run);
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

struct ProcessStatus {
    pid_t parent = 0;
    unsigned long long started = 0; // clock ticks since boot
};

// What /proc/<pid>/stat tells of a process, whose name (in parentheses) may
// hold any character.
std::optional<ProcessStatus> statusOf(pid_t pid) {
    const std::string stat = readAll("/proc/" + std::to_string(pid) + "/stat");
    const std::size_t nameEnd = stat.rfind(')');
    if (nameEnd == std::string::npos)
        return {};
    // The fields after the name, from the third on: the parent is the 4th,
    // the start time the 22nd.
    std::istringstream fields(stat.substr(nameEnd + 1));
    std::string field;
    ProcessStatus status;
    for (int number = 3; fields >> field; ++number) {
        if (number == 4)
            status.parent = pid_t(std::strtol(field.c_str(), nullptr, 10));
        if (number == 22) {
            status.started = std::strtoull(field.c_str(), nullptr, 10);
            return status;
        }
    }
    return {};
}

// A run is named by its program's process id and start time, which no other
// process shares even once the number is given anew.
std::string runName(pid_t pid, const ProcessStatus& status) {
    return std::to_string(pid) + '-' + std::to_string(status.started);
}

// Whether the innermost run of the mark is running and this process descends
// from its program: a test program that one of its tests started. A mark
// inherited from a shell names a run that has ended, or one it is no part of.
bool startedInsideRunOf(const std::string& mark) {
    const std::string run = mark.substr(mark.find_last_of(' ') + 1);
    for (pid_t pid = ::getppid(); pid > 1;) {
        const std::optional<ProcessStatus> status = statusOf(pid);
        if (!status)
            return false;
        if (runName(pid, *status) == run)
            return true;
        pid = status->parent;
    }
    return false;
}

} // namespace

TestRun::TestRun() {
    // A test program that a test started (to stand for the application, say)
    // is part of that test's run: the keeper of that run ends what it leaves.
    const char* outer = std::getenv(markName);
    if (GTEST_FLAG_GET(list_tests) || (outer && startedInsideRunOf(outer)))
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
    // A mark inherited otherwise stays, so that a run around this one that may
    // still be going ends what this one starts too; this run's name joins it.
    const std::optional<ProcessStatus> status = statusOf(::getpid());
    if (!status) {
        std::perror("cannot read this test program's status");
        std::exit(1);
    }
    run_ = runName(::getpid(), *status);
    const std::string mark = outer && *outer ? std::string(outer) + ' ' + run_ : run_;
    ::setenv(markName, mark.c_str(), 1);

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
            keep(pipe[0], run_, folder_);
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
    if (!waitUntilNoneIsMarked(run_, settleLimit)) {
        for (const Marked& process : markedProcesses(run_))
            std::fprintf(stderr, "Left running: %d %s\n", int(process.pid()),
                         printable(process.command()).c_str());
        endMarkedProcesses(run_);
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
