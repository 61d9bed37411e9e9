/*
 * Runs an outside program through posix_spawn in a new process group, wired to close-on-exec
 * pipes, then drives a single poll loop that writes the input, drains both outputs into bounded
 * strings, and watches for exit through a pidfd, for the stop token through an eventfd, and for
 * the time limit. Cancellation or time-out sends SIGTERM to the group and then SIGKILL after the
 * grace. After the loop the group is killed, the program is reaped, and its wait status is decoded
 * into the result.
 */
#include "platform/ChildProcess.h"

#include "platform/Fd.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <system_error>
#include <utility>

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <spawn.h>
#include <sys/eventfd.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace Platform {
namespace {

using Clock = std::chrono::steady_clock;

// Moves a descriptor above the standard three, so that wiring a child's
// standard streams can never overwrite another pipe end of the same child.
int aboveStandardStreams(int fd) {
    if (fd > STDERR_FILENO)
        return fd;
    // F_DUPFD_CLOEXEC takes the lowest free descriptor of 3 or more. The original is closed either
    // way, so a failed move returns -1.
    const int moved = ::fcntl(fd, F_DUPFD_CLOEXEC, STDERR_FILENO + 1);
    ::close(fd);
    return moved;
}

struct Pipe {
    Fd read;
    Fd write;
};

// Opens a close-on-exec pipe; answers errno on failure, else 0.
int openPipe(Pipe& pipe) {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0)
        return errno;
    pipe.read.reset(aboveStandardStreams(fds[0]));
    pipe.write.reset(aboveStandardStreams(fds[1]));
    // A move that failed leaves an end invalid, and the close inside the move has already
    // overwritten its errno, so EMFILE is reported instead.
    return pipe.read.valid() && pipe.write.valid() ? 0 : EMFILE;
}

void setNonBlocking(int fd) {
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0)
        ::fcntl(fd, F_SETFL, flags | O_NONBLOCK);
}

// posix_spawn's attributes and file actions for the lifetime of one launch.
struct SpawnSetup {
    posix_spawnattr_t attributes;
    posix_spawn_file_actions_t actions;
    SpawnSetup() {
        posix_spawnattr_init(&attributes);
        posix_spawn_file_actions_init(&actions);
    }
    ~SpawnSetup() {
        posix_spawn_file_actions_destroy(&actions);
        posix_spawnattr_destroy(&attributes);
    }
    SpawnSetup(const SpawnSetup&) = delete;
    SpawnSetup& operator=(const SpawnSetup&) = delete;
};

// Keeps SIGPIPE blocked on this thread while the input is written, so a
// program that exits without reading cannot end ours; a SIGPIPE raised by the
// write is taken off the pending set before the old mask comes back.
class SigpipeBlock {
public:
    SigpipeBlock() {
        sigemptyset(&set_);
        sigaddset(&set_, SIGPIPE);
        pthread_sigmask(SIG_BLOCK, &set_, &old_);
    }
    ~SigpipeBlock() {
        if (raised_) {
            const timespec zero{};
            // A zero timeout only takes the pending SIGPIPEs off the set; without this they would
            // be delivered as soon as the old mask comes back.
            while (sigtimedwait(&set_, nullptr, &zero) > 0) {
            }
        }
        pthread_sigmask(SIG_SETMASK, &old_, nullptr);
    }
    SigpipeBlock(const SigpipeBlock&) = delete;
    SigpipeBlock& operator=(const SigpipeBlock&) = delete;
    void noteRaised() { raised_ = true; }

private:
    sigset_t set_;
    sigset_t old_;
    bool raised_ = false;
};

// One output of the child, read into memory up to a limit.
struct Drain {
    Fd fd;
    std::string* text = nullptr;
    bool* truncated = nullptr;
    std::size_t limit = 0;

    // Reads what is there now (a bounded number of chunks, so the other
    // output gets its turn); closes the descriptor at end of file.
    void readAvailable() {
        std::array<char, 65536> buffer;
        // At most 16 reads of 64 KiB, which is 1 MiB per call, before the loop polls again.
        for (int chunk = 0; chunk < 16 && fd.valid(); ++chunk) {
            const ssize_t n = ::read(fd.get(), buffer.data(), buffer.size());
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0 && errno == EAGAIN)
                return;
            // A zero read is end of file; any other read error also ends this output.
            if (n <= 0) {
                fd.reset();
                return;
            }
            // For example, with a limit of 10, 8 bytes kept and 5 read, room is 2, so 2 bytes are
            // appended and the output is marked truncated.
            const std::size_t room = limit - std::min(limit, text->size());
            const std::size_t kept = std::min(room, static_cast<std::size_t>(n));
            text->append(buffer.data(), kept);
            if (kept < static_cast<std::size_t>(n))
                *truncated = true;
        }
    }
};

bool childHasExited(pid_t pid) {
    siginfo_t info{};
    // WNOWAIT leaves the child unreaped, so its pid and group id stay reserved until the final
    // waitpid.
    return ::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
           info.si_pid == pid;
}

ChildProcessLaunchError launchError(const ChildProcessSpec& spec, int code) {
    return {code, "Couldn’t start “" + spec.executable +
                      "”: " + std::system_category().message(code) + "."};
}

} // namespace

std::variant<ChildProcessResult, ChildProcessLaunchError>
runChildProcess(const ChildProcessSpec& spec, std::stop_token stop) {
    ChildProcessResult result;
    const Clock::time_point start = Clock::now();
    // A stop already requested returns before anything is opened, with launched still false.
    if (stop.stop_requested()) {
        result.ending = ChildProcessResult::Ending::cancelled;
        return result;
    }

    Pipe input, output, error;
    if (spec.input) {
        if (const int code = openPipe(input))
            return launchError(spec, code);
    }
    if (const int code = openPipe(output))
        return launchError(spec, code);
    if (spec.captureStandardError) {
        if (const int code = openPipe(error))
            return launchError(spec, code);
    }
    Fd folder;
    if (!spec.workingDirectory.empty()) {
        folder.reset(::open(spec.workingDirectory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        if (!folder.valid())
            return launchError(spec, errno);
    }

    SpawnSetup setup;
    // With a process group of 0 the child leads a new group whose id is its pid, which is why
    // kill(-pid, …) below reaches it and everything it starts.
    posix_spawnattr_setflags(&setup.attributes, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK |
                                                    POSIX_SPAWN_SETSIGDEF);
    posix_spawnattr_setpgroup(&setup.attributes, 0);
    sigset_t noSignals;
    sigemptyset(&noSignals);
    // An empty mask means the child does not inherit whatever this thread blocks.
    posix_spawnattr_setsigmask(&setup.attributes, &noSignals);
    // Ignored signals survive exec; the child starts with every default.
    sigset_t allSignals;
    sigfillset(&allSignals);
    posix_spawnattr_setsigdefault(&setup.attributes, &allSignals);
    if (spec.input)
        posix_spawn_file_actions_adddup2(&setup.actions, input.read.get(), STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&setup.actions, output.write.get(), STDOUT_FILENO);
    if (spec.captureStandardError)
        posix_spawn_file_actions_adddup2(&setup.actions, error.write.get(), STDERR_FILENO);
    else
        posix_spawn_file_actions_addopen(&setup.actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    if (folder.valid())
        posix_spawn_file_actions_addfchdir_np(&setup.actions, folder.get());
    // Closes in the child every inherited descriptor above the three standard streams, including
    // the pipe ends the parent keeps.
    posix_spawn_file_actions_addclosefrom_np(&setup.actions, STDERR_FILENO + 1);

    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(spec.executable.c_str()));
    for (const std::string& argument : spec.arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);

    Fd wake(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK));
    // If stop was already requested, this callback runs at once on this thread, and the eventfd
    // then wakes the first poll.
    std::stop_callback onStop(stop, [&wake] {
        const std::uint64_t one = 1;
        [[maybe_unused]] const ssize_t written = ::write(wake.get(), &one, sizeof one);
    });

    pid_t pid = -1;
    if (const int code = posix_spawn(&pid, spec.executable.c_str(), &setup.actions,
                                     &setup.attributes, argv.data(), environ))
        return launchError(spec, code);
    result.launched = true;
    // The parent's copies of the child's ends are closed, so the outputs reach end of file once
    // the child's side closes.
    input.read.reset();
    output.write.reset();
    error.write.reset();
    folder.reset();

    // If pidfd_open fails, exitFd is invalid, and the loop instead checks for exit every 20 ms.
    const Fd exitFd(static_cast<int>(::syscall(SYS_pidfd_open, pid, 0)));
    Drain drains[2] = {
        {std::move(output.read), &result.standardOutput, &result.outputTruncated, spec.outputLimit},
        {std::move(error.read), &result.standardError, &result.errorTruncated, spec.outputLimit}};
    for (Drain& drain : drains)
        if (drain.fd.valid())
            setNonBlocking(drain.fd.get());

    SigpipeBlock sigpipe;
    Fd& stdinFd = input.write;
    std::size_t written = 0;
    const std::string_view text = spec.input ? std::string_view(*spec.input) : std::string_view();
    if (stdinFd.valid()) {
        setNonBlocking(stdinFd.get());
        // Empty input closes standard input at once, so the program sees end of file without
        // waiting.
        if (text.empty())
            stdinFd.reset();
    }

    using Ending = ChildProcessResult::Ending;
    const bool hasDeadline = spec.timeout.count() > 0;
    const Clock::time_point deadline =
        hasDeadline ? start + spec.timeout : Clock::time_point::max();
    bool exited = false;
    std::optional<Clock::time_point> termSentAt, killSentAt;
    const auto outputsOpen = [&] { return drains[0].fd.valid() || drains[1].fd.valid(); };
    const auto terminate = [&](Clock::time_point now) {
        if (!termSentAt) {
            ::kill(-pid, SIGTERM);
            termSentAt = now;
        }
    };

    // Runs until the program has exited and both outputs have reached end of file or been dropped.
    while (!exited || outputsOpen()) {
        const Clock::time_point now = Clock::now();
        // Checking for exited means the first cause wins, so a stop after a time-out stays
        // timedOut.
        if (stop.stop_requested() && result.ending == Ending::exited) {
            result.ending = Ending::cancelled;
            terminate(now);
        }
        if (!exited && now >= deadline && result.ending == Ending::exited) {
            result.ending = Ending::timedOut;
            terminate(now);
        }
        // SIGKILL sent only to clean up the group after the leader has already exited does not
        // count as a forced kill.
        if (termSentAt && !killSentAt && now >= *termSentAt + spec.terminationGrace) {
            result.forcedKill = result.forcedKill || !exited;
            ::kill(-pid, SIGKILL);
            killSentAt = now;
        }
        if (killSentAt && now >= *killSentAt + spec.terminationGrace) {
            // Something outside the group holds the outputs open: stop waiting for them.
            for (Drain& drain : drains)
                drain.fd.reset();
            if (exited)
                break;
        }

        std::optional<Clock::time_point> wakeAt;
        const auto wakeBy = [&](Clock::time_point at) {
            wakeAt = wakeAt ? std::min(*wakeAt, at) : at;
        };
        if (hasDeadline && !termSentAt)
            wakeBy(deadline);
        if (termSentAt && !killSentAt)
            wakeBy(*termSentAt + spec.terminationGrace);
        if (killSentAt && outputsOpen())
            wakeBy(*killSentAt + spec.terminationGrace);
        if (!exited && !exitFd.valid())
            wakeBy(now + std::chrono::milliseconds(20));
        int pollTimeout = -1;
        if (wakeAt) {
            // Rounding up avoids waking just before the target time and spinning. The clamp keeps
            // the timeout within an int and never negative.
            const auto left = std::chrono::ceil<std::chrono::milliseconds>(*wakeAt - now);
            pollTimeout = static_cast<int>(std::clamp<std::int64_t>(left.count(), 0, 1 << 30));
        }

        // There are five slots for the eventfd, the pidfd, standard input and the two outputs; an
        // invalid descriptor is skipped.
        std::array<pollfd, 5> fds{};
        std::size_t count = 0;
        const auto watch = [&](int fd, short events) -> pollfd* {
            if (fd < 0)
                return nullptr;
            fds[count] = pollfd{fd, events, 0};
            return &fds[count++];
        };
        const pollfd* wakeEntry = watch(wake.get(), POLLIN);
        const pollfd* exitEntry = exited ? nullptr : watch(exitFd.get(), POLLIN);
        const pollfd* stdinEntry = watch(stdinFd.get(), POLLOUT);
        const pollfd* drainEntries[2] = {watch(drains[0].fd.get(), POLLIN),
                                         watch(drains[1].fd.get(), POLLIN)};
        // A poll error other than EINTR leaves the loop; the group is still killed and reaped
        // below.
        if (::poll(fds.data(), count, pollTimeout) < 0 && errno != EINTR)
            break;

        if (wakeEntry && wakeEntry->revents) {
            std::uint64_t value;
            // Reading empties the eventfd counter, so poll does not report it again on every pass.
            [[maybe_unused]] const ssize_t n = ::read(wake.get(), &value, sizeof value);
        }
        if (stdinEntry && stdinEntry->revents) {
            const ssize_t n = ::write(stdinFd.get(), text.data() + written, text.size() - written);
            if (n > 0)
                written += static_cast<std::size_t>(n);
            if (n < 0 && errno == EPIPE)
                sigpipe.noteRaised();
            // EAGAIN and EINTR are retried on the next POLLOUT. Any other error, such as EPIPE,
            // drops the rest of the input.
            if ((n < 0 && errno != EAGAIN && errno != EINTR) || written == text.size())
                stdinFd.reset();
        }
        for (int i = 0; i < 2; ++i)
            if (drainEntries[i] && drainEntries[i]->revents)
                drains[i].readAvailable();
        // Without a pidfd, exit is checked on every pass.
        if (!exited && (!exitFd.valid() || (exitEntry && exitEntry->revents)) &&
            childHasExited(pid)) {
            exited = true;
            // Whatever the program left running in its group goes with it.
            if (outputsOpen())
                terminate(Clock::now());
        }
    }

    stdinFd.reset();
    ::kill(-pid, SIGKILL); // the leader is still unreaped, so the group id cannot be reused yet
    int status = 0;
    // Blocks until the leader is reaped, retrying when a signal interrupts the wait.
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (WIFEXITED(status)) {
        result.exitStatus = WEXITSTATUS(status);
    } else if (WIFSIGNALED(status)) {
        result.terminationSignal = WTERMSIG(status);
        // For example, a program ended by SIGKILL (9) reports 137.
        result.exitStatus = 128 + result.terminationSignal;
    }
    // A stop that arrived after the loop ended still marks the run as cancelled, unless a time-out
    // came first.
    if (stop.stop_requested() && result.ending == Ending::exited)
        result.ending = Ending::cancelled;
    return result;
}

} // namespace Platform
