/*
 * Drives runChildProcess through small /bin/sh scripts written into a temporary folder owned by
 * each fixture: passing arguments, input and working folder through, reporting exit status and
 * signals, draining and capping both outputs, unread input, time-outs, cancellation through a
 * std::stop_token, killing after a grace period, leftover processes and launch errors. Scripts
 * write pids into files next to themselves ("$0.pid" and the like). The helpers read these back
 * only once a whole line is there, then ask whether that process has ended. The run helper turns a
 * launch error into a test failure and an empty result. TearDown checks that no child of the test
 * process is left unreaped.
 */
#include "platform/ChildProcess.h"

#include "tests/support/Waiting.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cerrno>
#include <chrono>
#include <fstream>
#include <optional>
#include <thread>

#include <sys/stat.h>
#include <sys/wait.h>

using namespace Platform;
using namespace std::chrono_literals;
using Ending = ChildProcessResult::Ending;

namespace {

class ChildProcessTest : public ::testing::Test {
protected:
    QTemporaryDir dir;

    // Writes an executable /bin/sh script and answers its path.
    std::string script(const char* name, const std::string& body) {
        const std::string path = dir.filePath(QString::fromUtf8(name)).toStdString();
        // The temporary stream is flushed and closed at the end of this statement, before the
        // chmod makes the script executable.
        std::ofstream(path) << "#!/bin/sh\n" << body << "\n";
        ::chmod(path.c_str(), 0755);
        return path;
    }
    std::string file(const char* name) const {
        return dir.filePath(QString::fromUtf8(name)).toStdString();
    }
    std::string contents(const std::string& name) const {
        std::ifstream in(file(name.c_str()), std::ios::binary);
        // A missing file reads as an empty string.
        return {std::istreambuf_iterator<char>(in), {}};
    }
    // The pid a script wrote to the file, once the whole line is there.
    std::optional<pid_t> recordedPid(const std::string& name) const {
        const std::string text = contents(name);
        // A missing trailing newline means the script has not finished writing the pid, and
        // std::stoi would throw on an empty text.
        if (!text.ends_with('\n'))
            return std::nullopt;
        return static_cast<pid_t>(std::stoi(text));
    }
    // True once the process whose pid a script wrote to the file is gone.
    bool recordedProcessEnds(const std::string& name) const {
        const std::optional<pid_t> pid = recordedPid(name);
        // True only when a pid was recorded and that process has ended.
        return pid && Testing::processEnds(*pid);
    }
    // The same for a script that a time-out may have ended before it wrote
    // the pid: then nothing of it is left to end.
    bool recordedProcessEndsIfRecorded(const std::string& name) const {
        const std::optional<pid_t> pid = recordedPid(name);
        // No recorded pid counts as ended, as the comment above explains.
        return !pid || Testing::processEnds(*pid);
    }

    static ChildProcessResult run(const ChildProcessSpec& spec, std::stop_token stop = {}) {
        auto outcome = runChildProcess(spec, stop);
        // A launch error is reported as a failure and replaced by a default result, so the calling
        // test still runs its other checks.
        if (auto* error = std::get_if<ChildProcessLaunchError>(&outcome))
            ADD_FAILURE() << "launch failed: " << error->description;
        return std::get_if<ChildProcessResult>(&outcome) ? std::get<ChildProcessResult>(outcome)
                                                         : ChildProcessResult{};
    }

    void TearDown() override {
        // Every child was reaped.
        errno = 0;
        // waitpid(-1, WNOHANG) fails with ECHILD only when the process has no children at all; a
        // running or unreaped child would give 0 or a pid instead.
        EXPECT_EQ(::waitpid(-1, nullptr, WNOHANG), -1);
        EXPECT_EQ(errno, ECHILD);
    }
};

} // namespace

TEST_F(ChildProcessTest, PassesArgumentsInputAndFolderThroughUnchanged) {
    // The script prints each argument followed by a NUL byte, its working folder on standard
    // error, and copies its input to "echo.in".
    const std::string exe = script("echo", "printf '%s\\0' \"$@\"; pwd >&2; cat > \"$0.in\"");
    ChildProcessSpec spec;
    spec.executable = exe;
    // Empty arguments, quotes, a newline and non-ASCII text must each arrive as one separate
    // argument.
    spec.arguments = {"-p", "", "two words", "quote\"s and 'ticks'", "line\nfeed", "— ü", ""};
    // The explicit length keeps the NUL byte and the text after it, which a C-string constructor
    // would cut off.
    spec.input = std::string("prompt with \0 byte\nand “quotes”", 31);
    spec.workingDirectory = dir.path().toStdString();
    const ChildProcessResult result = run(spec);

    EXPECT_EQ(result.ending, Ending::exited);
    EXPECT_EQ(result.exitStatus, 0);
    std::string expected;
    for (const std::string& argument : spec.arguments)
        expected += argument + '\0';
    EXPECT_EQ(result.standardOutput, expected);
    // pwd reports the resolved folder, so the expected value is the canonical form of the
    // temporary path.
    EXPECT_EQ(result.standardError, QDir(dir.path()).canonicalPath().toStdString() + "\n");
    EXPECT_EQ(contents("echo.in"), *spec.input);
}

TEST_F(ChildProcessTest, ReportsExitStatusSignalAndStandardError) {
    struct Case {
        const char* body;
        int status;
        int signal;
        const char* error;
    } cases[] = {
        {"echo complaint >&2; exit 3", 3, 0, "complaint\n"},
        {"exit 0", 0, 0, ""},
        {"kill -9 $$", 128 + SIGKILL, SIGKILL, ""},
    };
    for (const Case& c : cases) {
        ChildProcessSpec spec;
        spec.executable = script("status", c.body);
        const ChildProcessResult result = run(spec);
        EXPECT_EQ(result.ending, Ending::exited) << c.body;
        EXPECT_EQ(result.exitStatus, c.status) << c.body;
        EXPECT_EQ(result.terminationSignal, c.signal) << c.body;
        EXPECT_EQ(result.standardError, c.error) << c.body;
        EXPECT_EQ(result.standardOutput, "") << c.body;
    }
}

TEST_F(ChildProcessTest, DrainsBothFloodedOutputsAndCapsWhatItKeeps) {
    // Standard error is filled first: a reader that waited for standard output
    // alone would deadlock here.
    ChildProcessSpec spec;
    // 3,000,000 bytes go to standard error, then 5,000,000 bytes to standard output.
    spec.executable = script("flood", "head -c 3000000 /dev/zero >&2; head -c 5000000 /dev/zero");
    spec.timeout = Testing::waitLimit;
    // 1 << 20 is 1,048,576 bytes; both streams are cut to exactly that and flagged as truncated.
    spec.outputLimit = 1 << 20;
    const ChildProcessResult capped = run(spec);
    EXPECT_EQ(capped.ending, Ending::exited);
    EXPECT_EQ(capped.standardOutput.size(), std::size_t{1} << 20);
    EXPECT_EQ(capped.standardError.size(), std::size_t{1} << 20);
    EXPECT_TRUE(capped.outputTruncated);
    EXPECT_TRUE(capped.errorTruncated);

    // 8 << 20 is 8,388,608 bytes, more than either stream, so both are kept whole and neither is
    // flagged.
    spec.outputLimit = 8 << 20;
    const ChildProcessResult whole = run(spec);
    EXPECT_EQ(whole.standardOutput.size(), 5000000u);
    EXPECT_EQ(whole.standardError.size(), 3000000u);
    EXPECT_FALSE(whole.outputTruncated || whole.errorTruncated);
}

TEST_F(ChildProcessTest, AProgramThatNeverReadsItsInputDoesNotEndOurs) {
    ChildProcessSpec spec;
    spec.executable = script("deaf", "echo done; exit 0");
    // The script exits without reading, so writing the rest of the input meets a closed pipe; the
    // run must still report a normal exit.
    spec.input = std::string(8 << 20, 'x'); // far more than a pipe holds
    const ChildProcessResult result = run(spec);
    EXPECT_EQ(result.ending, Ending::exited);
    EXPECT_EQ(result.standardOutput, "done\n");
}

TEST_F(ChildProcessTest, TimeOutAndCancellationTerminateTheWholeGroup) {
    // The script records its own pid and a child's, then waits forever.
    const std::string body = "sleep 300 & echo $! > \"$0.child\"; echo $$ > \"$0.pid\"; wait";
    struct Case {
        const char* name;
        bool cancel;
        Ending ending;
    } cases[] = {{"timeout", false, Ending::timedOut}, {"cancel", true, Ending::cancelled}};
    for (const Case& c : cases) {
        ChildProcessSpec spec;
        spec.executable = script(c.name, body);
        // Time for the script to record both pids, normally; when a loaded
        // machine runs it later than that, the time-out still ends it.
        spec.timeout = c.cancel ? Testing::waitLimit : 2s;
        std::stop_source source;
        std::jthread canceller;
        // A jthread joins when it is destroyed, at the end of each loop pass.
        if (c.cancel)
            canceller = std::jthread([&] {
                // Stops once the script has recorded its pids (written after the child's).
                Testing::waitWithoutEvents([&] { return recordedPid("cancel.pid").has_value(); });
                source.request_stop();
            });
        const ChildProcessResult result = run(spec, source.get_token());
        EXPECT_EQ(result.ending, c.ending) << c.name;
        // Neither case may need SIGKILL: the whole group must give way to the first termination
        // signal.
        EXPECT_FALSE(result.forcedKill) << c.name;
        const std::string base = std::string(c.name);
        if (c.cancel) {
            EXPECT_TRUE(recordedProcessEnds(base + ".pid")) << c.name;
            EXPECT_TRUE(recordedProcessEnds(base + ".child")) << c.name;
        } else {
            EXPECT_TRUE(recordedProcessEndsIfRecorded(base + ".pid")) << c.name;
            EXPECT_TRUE(recordedProcessEndsIfRecorded(base + ".child")) << c.name;
        }
    }
}

TEST_F(ChildProcessTest, AProgramIgnoringTerminationIsKilledAfterTheGrace) {
    ChildProcessSpec spec;
    // trap '' TERM makes the shell ignore SIGTERM, so only the kill after the grace period can end
    // it.
    spec.executable =
        script("stubborn", "trap '' TERM; echo $$ > \"$0.pid\"; while :; do sleep 0.05; done");
    spec.terminationGrace = 300ms;
    // Stopped once the trap is set (the pid is written after it).
    std::stop_source source;
    std::jthread stopper([&] {
        Testing::waitWithoutEvents([&] { return recordedPid("stubborn.pid").has_value(); });
        source.request_stop();
    });
    const ChildProcessResult result = run(spec, source.get_token());
    EXPECT_EQ(result.ending, Ending::cancelled);
    EXPECT_TRUE(result.forcedKill);
    EXPECT_EQ(result.terminationSignal, SIGKILL);
    EXPECT_TRUE(recordedProcessEnds("stubborn.pid"));
}

TEST_F(ChildProcessTest, LeftoversOfAFinishedProgramAreEnded) {
    // One leftover keeps the output open, the other let go of it.
    ChildProcessSpec spec;
    // The first sleep inherits the script's output pipes and holds them open; the second redirects
    // all three streams to /dev/null.
    spec.executable =
        script("leaves", "sleep 300 & echo $! > \"$0.holder\"\n"
                         "sleep 300 >/dev/null 2>&1 </dev/null & echo $! > \"$0.free\"\n"
                         "echo answer; exit 0");
    spec.timeout = Testing::waitLimit;
    spec.terminationGrace = 500ms;
    // The run must return the answer even though one leftover still holds the output open, and it
    // must end both leftovers.
    const ChildProcessResult result = run(spec);
    EXPECT_EQ(result.ending, Ending::exited);
    EXPECT_EQ(result.exitStatus, 0);
    EXPECT_EQ(result.standardOutput, "answer\n");
    EXPECT_TRUE(recordedProcessEnds("leaves.holder"));
    EXPECT_TRUE(recordedProcessEnds("leaves.free"));
}

TEST_F(ChildProcessTest, ACancelledRunNeverStarts) {
    std::stop_source source;
    // The stop is requested before the run starts, so the process is never launched and
    // "never.ran" is never created.
    source.request_stop();
    ChildProcessSpec spec;
    spec.executable = script("never", "touch \"$0.ran\"");
    const ChildProcessResult result = run(spec, source.get_token());
    EXPECT_EQ(result.ending, Ending::cancelled);
    EXPECT_FALSE(result.launched);
    EXPECT_FALSE(QFile::exists(QString::fromStdString(file("never.ran"))));
}

TEST_F(ChildProcessTest, LaunchFailuresCarryTheSystemError) {
    const std::string plain = file("plain");
    // Without chmod this file is not executable, which gives EACCES.
    std::ofstream(plain) << "not a program\n";
    const std::string good = script("good", "exit 0");
    struct Case {
        std::string executable;
        std::string folder;
        int code;
    } cases[] = {
        {file("missing"), "", ENOENT},
        {plain, "", EACCES},
        {good, file("no-such-folder"), ENOENT},
    };
    for (const Case& c : cases) {
        ChildProcessSpec spec;
        spec.executable = c.executable;
        spec.workingDirectory = c.folder;
        auto outcome = runChildProcess(spec);
        const auto* error = std::get_if<ChildProcessLaunchError>(&outcome);
        ASSERT_NE(error, nullptr) << c.executable;
        EXPECT_EQ(error->code, c.code) << c.executable;
        EXPECT_NE(error->description.find(c.executable), std::string::npos);
    }
}
