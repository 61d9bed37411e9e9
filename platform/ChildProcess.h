#pragma once

#include <chrono>
#include <cstddef>
#include <optional>
#include <stop_token>
#include <string>
#include <variant>
#include <vector>

namespace Platform {

// One run of an outside program: what to start and how to feed and bound it.
struct ChildProcessSpec {
    std::string executable;             // absolute path; also the program's argv[0]
    std::vector<std::string> arguments; // argv[1] onwards
    std::string workingDirectory;       // empty: the caller's current directory
    // Written to standard input, after which the input is closed. None: the
    // caller's standard input is inherited.
    std::optional<std::string> input;
    bool captureStandardError = true; // false: standard error goes to /dev/null
    // Zero: no time limit. Counted from just before the launch.
    std::chrono::milliseconds timeout{0};
    // How long a program may take to end after SIGTERM before it gets SIGKILL.
    std::chrono::milliseconds terminationGrace{std::chrono::seconds(2)};
    // Bytes kept of each output; the rest is read and dropped.
    std::size_t outputLimit = std::size_t{16} << 20;
};

struct ChildProcessResult {
    enum class Ending {
        exited,    // the program ended on its own
        timedOut,  // the time limit passed first; the program was terminated
        cancelled, // the stop token fired first; the program was terminated (or never started)
    };
    Ending ending = Ending::exited;
    bool launched = false;
    // The exit code; for a program ended by a signal, 128 plus the signal number.
    int exitStatus = 0;
    int terminationSignal = 0; // the signal that ended the program, 0 when it exited
    std::string standardOutput;
    std::string standardError;
    bool outputTruncated = false; // standard output passed outputLimit
    bool errorTruncated = false;  // standard error passed outputLimit
    bool forcedKill = false;      // the program outlived SIGTERM and got SIGKILL
};

// The program could not be started (not found, not executable, bad folder...).
struct ChildProcessLaunchError {
    int code = 0; // errno
    std::string description;
};

// Runs the program to its end and returns both outputs, drained together so a
// program that floods one of them cannot stall on the other. Blocks the calling
// thread. The program runs in its own process group; on time-out or
// cancellation the whole group gets SIGTERM, then SIGKILL after the grace.
// Programs of the group still running when the program itself has ended are
// terminated the same way. The program is always reaped before returning.
// Writing to a program that exits without reading its input does not raise
// SIGPIPE; the unread rest of the input is dropped.
std::variant<ChildProcessResult, ChildProcessLaunchError>
runChildProcess(const ChildProcessSpec& spec, std::stop_token stop = {});

} // namespace Platform
