/*
 * Tests the bridge that runs the Claude Code command-line tool. They cover decoding its JSON
 * envelope into an answer or a ClaudeCLIError, the arguments, standard input and work folder of a
 * run, and how exit status, standard error, output floods, time-outs and cancellation map to
 * results. They also cover the order in which locate searches for the tool. Each test makes a
 * ClaudeStandIn, which points HOME, TMPDIR, XDG_RUNTIME_DIR and PATH into a temporary folder and
 * installs /bin/sh scripts as the tool and the login shell, then calls ClaudeCLI::run, ask, locate
 * or workFolder with the options it returns. The scripts record what they were given into files
 * under the temporary home, and the tests read those files back.
 */
#include "model/ClaudeCLI.h"

#include "ClaudeStandIn.h"
#include "QtPrinters.h"
#include "platform/AppIdentity.h"
#include "tests/core/ScanFixture.h"

#include <gtest/gtest.h>

#include <QJsonObject>

#include <unistd.h>

using namespace std::chrono_literals;

namespace {

// A minimal answer type: an object with one string field.
struct Probe {
    QString value;
    // Yields nullopt unless json is an object whose "value" is a string; the {"value":1} case
    // below expects such a mismatch to make the whole output unreadable.
    static std::optional<Probe> fromJson(const QJsonValue& json) {
        const QJsonValue value = json.toObject().value(QLatin1String("value"));
        if (!json.isObject() || !value.isString())
            return std::nullopt;
        return Probe{value.toString()};
    }
};

// Prefix of every not-signed-in description; the tool's own message follows after the blank line,
// as the first check below shows.
const QString signInText = QStringLiteral(
    "Claude Code isn’t signed in. Run `claude` in a terminal and use /login, then try again.\n\n");
// Prefix of every undecodable-output error, followed by an excerpt of at most 500 bytes of the
// output.
const QString unreadableText = QStringLiteral("Couldn’t read Claude’s answer.\n\n");

// The failure's error, or a test failure when the result is something else.
template <class T> ClaudeCLIError cliError(const ClaudeResult<T>& result) {
    // Unwraps two variants in turn: the result must hold a ClaudeFailure, and that failure must
    // hold a ClaudeCLIError rather than a cancellation or a launch error.
    if (const auto* failure = std::get_if<ClaudeFailure>(&result))
        if (const auto* error = std::get_if<ClaudeCLIError>(failure))
            return *error;
    ADD_FAILURE() << "expected a ClaudeCLIError";
    return ClaudeCLIError::failed(QStringLiteral("<none>"));
}

// Calls run rather than ask, so the tool's raw standard output comes back undecoded; system
// prompt, schema and model are fixed because these tests look only at the process, the folder and
// the failures.
ClaudeResult<QByteArray> runWith(const ClaudeStandIn& standIn, const QString& prompt = {},
                                 std::chrono::milliseconds timeout = Testing::waitLimit,
                                 std::stop_token stop = {}) {
    return ClaudeCLI::run(prompt, QStringLiteral("system"), QStringLiteral("{}"),
                          QStringLiteral("sonnet"), stop, standIn.options(timeout));
}

} // namespace

TEST(ClaudeCLIError, DescriptionsAreTheFixedTexts) {
    // A sign-in failure keeps the tool's own message after the fixed sign-in text.
    EXPECT_EQ(ClaudeCLIError::notLoggedIn(QStringLiteral("Invalid API key")).localizedDescription(),
              signInText + QStringLiteral("Invalid API key"));
    EXPECT_EQ(ClaudeCLIError::failed(QStringLiteral("boom")).localizedDescription(),
              QStringLiteral("boom"));
    // Only the two ends of the not-installed text are compared; the install address between them
    // is not.
    const QString notInstalled = ClaudeCLIError::notInstalled().localizedDescription();
    EXPECT_TRUE(notInstalled.startsWith(
        QStringLiteral("Claude Code isn’t installed. Install it from https://")));
    EXPECT_TRUE(notInstalled.endsWith(
        QStringLiteral(", sign in with your Claude account, then try again.")));
    EXPECT_EQ(ClaudeCLIError::timedOut().localizedDescription(),
              QStringLiteral("Claude didn’t answer in time. Try again in a moment."));
    // A cancellation has an empty description.
    EXPECT_EQ(localizedDescription(ClaudeFailure(ClaudeCancelled{})), QString());
    EXPECT_FALSE(ClaudeCLI::requiresNewerMacOS());
}

// The table pins the decoding rules. is_error must be a Boolean, and result, when present, must be
// a string. A structured_output that does not fit Probe makes the whole output unreadable even
// when is_error is true. Otherwise is_error true gives an error whose text is result, or "Claude
// returned an error." without one. That error counts as a sign-in failure when the text mentions
// an API key, log in, login or authentication in any letter case.
TEST(ClaudeCLI, DecodesTheEnvelopeAsTheAnswerOrItsError) {
    // The excerpt expected for the 2000-byte plain-text case: only its first 500 bytes, all 'a'.
    const QString excerpt2000 = QString(500, QLatin1Char('a'));
    struct Case {
        const char* name;
        QByteArray output;
        std::optional<QString> value; // the decoded answer, or:
        // Compared only when value is empty; no case in the table expects timedOut.
        ClaudeCLIError error = ClaudeCLIError::timedOut();
    } cases[] = {
        {"answer", R"({"is_error":false,"result":"x","structured_output":{"value":"v"}})", "v"},
        {"extra keys", R"({"is_error":false,"structured_output":{"value":"v","more":1},"cost":2})",
         "v"},
        {"error answer with capital API KEY", R"({"is_error":true,"result":"Invalid API KEY"})",
         std::nullopt, ClaudeCLIError::notLoggedIn(QStringLiteral("Invalid API KEY"))},
        {"log in", R"({"is_error":true,"result":"Please Log In."})", std::nullopt,
         ClaudeCLIError::notLoggedIn(QStringLiteral("Please Log In."))},
        {"authentication", R"({"is_error":true,"result":"Authentication failed"})", std::nullopt,
         ClaudeCLIError::notLoggedIn(QStringLiteral("Authentication failed"))},
        {"login", R"({"is_error":true,"result":"LOGIN required"})", std::nullopt,
         ClaudeCLIError::notLoggedIn(QStringLiteral("LOGIN required"))},
        {"other error", R"({"is_error":true,"result":"Rate limited"})", std::nullopt,
         ClaudeCLIError::failed(QStringLiteral("Rate limited"))},
        {"error ignores structured output",
         R"({"is_error":true,"result":"nope","structured_output":{"value":"v"}})", std::nullopt,
         ClaudeCLIError::failed(QStringLiteral("nope"))},
        {"no structured output", R"({"is_error":false,"result":null})", std::nullopt,
         ClaudeCLIError::failed(QStringLiteral("Claude returned an error."))},
        {"null structured output", R"({"is_error":true,"structured_output":null})", std::nullopt,
         ClaudeCLIError::failed(QStringLiteral("Claude returned an error."))},
        {"missing is_error", R"({"result":"x","structured_output":{"value":"v"}})", std::nullopt,
         ClaudeCLIError::failed(unreadableText +
                                R"({"result":"x","structured_output":{"value":"v"}})")},
        {"is_error not a Boolean", R"({"is_error":0})", std::nullopt,
         ClaudeCLIError::failed(unreadableText + R"({"is_error":0})")},
        {"result not a string", R"({"is_error":true,"result":5})", std::nullopt,
         ClaudeCLIError::failed(unreadableText + R"({"is_error":true,"result":5})")},
        {"structured output that does not fit beats is_error",
         R"({"is_error":true,"result":"login","structured_output":{"value":1}})", std::nullopt,
         ClaudeCLIError::failed(
             unreadableText +
             R"({"is_error":true,"result":"login","structured_output":{"value":1}})")},
        {"top-level array", "[]", std::nullopt, ClaudeCLIError::failed(unreadableText + "[]")},
        {"plain text is cut at 500 bytes", QByteArray(2000, 'a'), std::nullopt,
         ClaudeCLIError::failed(unreadableText + excerpt2000)},
        // "é" is two bytes; the 500th byte is the first half of one.
        {"a character cut at the 500th byte", QByteArray(499, 'a') + QByteArray(10, '\xc3'),
         std::nullopt,
         ClaudeCLIError::failed(unreadableText + QString(499, QLatin1Char('a')) + QChar(0xFFFD))},
    };
    // In the last case, the cut at 500 bytes keeps 499 'a' and one lone 0xC3 lead byte, which
    // decodes to a single U+FFFD.
    for (const Case& c : cases) {
        const ClaudeResult<Probe> result = ClaudeCLI::decodeAnswer<Probe>(c.output);
        if (c.value) {
            const auto* probe = std::get_if<Probe>(&result);
            // ASSERT ends the test at the first case that fails to decode, so probe is never
            // dereferenced as null.
            ASSERT_NE(probe, nullptr) << c.name;
            EXPECT_EQ(probe->value, *c.value) << c.name;
        } else {
            EXPECT_EQ(cliError(result), c.error) << c.name;
        }
    }
}

// The prompt holds newlines and option-like text. It arrives only on standard input, never among
// the arguments, while the system prompt and schema arrive as single argument values, unchanged.
TEST(ClaudeCLI, RunsTheToolWithFifteenArgumentsThePromptOnInputAndTheWorkFolder) {
    ClaudeStandIn standIn;
    standIn.answer(R"({"is_error":false,"structured_output":{"value":"ok"}})");
    const QString prompt = QStringLiteral("line one\n“quoted” — -p --model\n\n");
    const QString system = QStringLiteral("system\nprompt “x”");
    const QString schema = QStringLiteral(R"({"type":"object"})");
    const auto result = ClaudeCLI::ask<Probe>(prompt, system, schema, QStringLiteral("opus"), {},
                                              standIn.options());
    ASSERT_TRUE(std::holds_alternative<Probe>(result));
    EXPECT_EQ(std::get<Probe>(result).value, QStringLiteral("ok"));

    // Rebuilt in the NUL-separated form the record script writes: twelve fixed words, with empty
    // values after --tools and --setting-sources, then the system prompt, --json-schema and the
    // schema.
    QByteArray expected;
    for (const char* argument :
         {"-p", "--model", "opus", "--tools", "", "--no-session-persistence", "--strict-mcp-config",
          "--setting-sources", "", "--output-format", "json", "--system-prompt"})
        expected += QByteArray(argument) + '\0';
    expected += system.toUtf8() + '\0' + "--json-schema" + '\0' + schema.toUtf8() + '\0';
    EXPECT_EQ(standIn.read(QStringLiteral("args")), expected);
    // 12 fixed words + system prompt + "--json-schema" + schema = 15.
    EXPECT_EQ(ClaudeCLI::arguments(system, schema, QStringLiteral("opus")).size(), 15);
    // The prompt reaches the tool's standard input byte for byte as UTF-8.
    EXPECT_EQ(standIn.read(QStringLiteral("input")), prompt.toUtf8());

    // With the private runtime folder that ClaudeStandIn sets up, the work folder is
    // <runtime>/<app name>-claude.
    const QString folder = ClaudeCLI::workFolder();
    EXPECT_EQ(folder, standIn.runtimePath() + QLatin1Char('/') + Platform::appName() +
                          QStringLiteral("-claude"));
    // Compared in canonical form so that links in the temporary root's path cause no mismatch.
    EXPECT_EQ(standIn.read(QStringLiteral("cwd")).trimmed(),
              QFile::encodeName(QDir(folder).canonicalPath()));
}

// The cases pin when XDG_RUNTIME_DIR is used. It must be an absolute path to an existing directory
// that is not a link, that others cannot enter and that the effective user owns; a trailing slash
// is accepted. Otherwise the folder is <TMPDIR>/<app name>-claude-<euid>.
TEST(ClaudeCLI, TheWorkFolderIsInThePrivateRuntimeFolderElseNamedForTheUser) {
    ClaudeStandIn standIn;
    // The tool is pwd, so each run answers with its current folder.
    standIn.install("pwd");
    // The parent of home, which is the temporary root.
    const QString root = QFileInfo(standIn.home()).path();
    const QString name = Platform::appName() + QStringLiteral("-claude");
    const QString inRuntime = standIn.runtimePath() + QLatin1Char('/') + name;
    const QString perUser =
        QDir::tempPath() + QLatin1Char('/') + name + QLatin1Char('-') + QString::number(geteuid());
    // Makes a folder under the root, then sets its mode with chmod so the umask does not decide
    // it.
    const auto folderAt = [&](const QString& relative, mode_t mode) {
        const QString path = root + QLatin1Char('/') + relative;
        QDir().mkpath(path);
        ::chmod(QFile::encodeName(path).constData(), mode);
        return path;
    };
    const QString open = folderAt(QStringLiteral("open"), 0755);
    const QString others = folderAt(QStringLiteral("others"), 0700);
    // As root, the folder made above would be root's own, so it is handed to uid 65534 to make it
    // another user's and is refused; without root it stays the test user's and is accepted.
    const bool root0 = geteuid() == 0;
    if (root0) {
        ASSERT_EQ(::chown(QFile::encodeName(others).constData(), 65534, 65534), 0);
    }
    // A link to the accepted private runtime folder; the link itself is refused.
    const QString link = root + QStringLiteral("/link");
    ASSERT_TRUE(QFile::link(standIn.runtimePath(), link));

    const struct {
        const char* name;
        QString runtime; // XDG_RUNTIME_DIR
        QString expected;
    } cases[] = {
        {"a private runtime folder", standIn.runtimePath(), inRuntime},
        {"the same with a slash at its end", standIn.runtimePath() + QLatin1Char('/'), inRuntime},
        {"none", QString(), perUser},
        {"a relative path", QStringLiteral("run"), perUser},
        {"a missing folder", root + QStringLiteral("/missing"), perUser},
        {"a folder others may enter", open, perUser},
        {"a link to a private folder", link, perUser},
        {"another user's folder", others, root0 ? perUser : others + QLatin1Char('/') + name},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScopedEnvironment runtime("XDG_RUNTIME_DIR", QFile::encodeName(c.runtime).toStdString());
        EXPECT_EQ(ClaudeCLI::workFolder(), c.expected);
        // run creates the expected folder when needed and starts the tool inside it.
        const auto result = runWith(standIn);
        ASSERT_TRUE(std::holds_alternative<QByteArray>(result));
        EXPECT_EQ(std::get<QByteArray>(result).trimmed(),
                  QFile::encodeName(QDir(c.expected).canonicalPath()));
        struct stat info;
        // lstat, not stat, so a link at the expected path would fail S_ISDIR; the folder must be a
        // directory of mode 0700 owned by the effective user.
        ASSERT_EQ(::lstat(QFile::encodeName(c.expected).constData(), &info), 0);
        EXPECT_TRUE(S_ISDIR(info.st_mode));
        EXPECT_EQ(info.st_mode & 0777, 0700u);
        EXPECT_EQ(info.st_uid, geteuid());
    }
}

// Two users and the temporary directory they share: whoever runs first, and
// whatever the other made there under the name every user once shared, each
// runs the tool in a folder of their own.
TEST(ClaudeCLI, TwoUsersSharingTheTemporaryDirectoryEachRunInAFolderOfTheirOwn) {
    if (geteuid() != 0)
        GTEST_SKIP() << "acting as a second user needs root";
    ScanFixture::TempDir shared; // readable by everyone
    ClaudeStandIn standIn;
    // A world-writable, sticky folder like /tmp, given to both users as TMPDIR.
    const std::string tmp = shared / "tmp";
    ScanFixture::makeDir(tmp, 01777);
    ::chmod(tmp.c_str(), 01777); // as /tmp, whatever the umask
    ScopedEnvironment home("HOME", shared / "home");
    ScopedEnvironment temporary("TMPDIR", tmp);
    // An empty XDG_RUNTIME_DIR sends both users to per-user folders under TMPDIR.
    ScopedEnvironment runtime("XDG_RUNTIME_DIR", "");
    standIn.write(QString::fromStdString(shared / "home/.local/bin/claude"), "pwd");
    // The other user must be able to enter these folders to reach and run the script under HOME.
    for (const char* folder : {"home", "home/.local", "home/.local/bin"})
        ::chmod((shared / folder).c_str(), 0755);

    const std::string name = Platform::appName().toStdString() + "-claude";
    // Runs as another user after first making a folder with the old shared name and mode 0755, and
    // returns the tool's folder or the failure text.
    const auto runAsOther = [&] {
        return ScanFixture::runUnprivileged([&] {
            ::mkdir((tmp + "/" + name).c_str(), 0755); // the name every user once shared
            const auto result = runWith(standIn);
            if (const auto* output = std::get_if<QByteArray>(&result))
                return output->trimmed().toStdString();
            return "failed: " + localizedDescription(std::get<ClaudeFailure>(result)).toStdString();
        });
    };
    // The other user's folder ends in its euid, 65534, so the folder under the shared name is left
    // alone.
    EXPECT_EQ(runAsOther(), tmp + "/" + name + "-65534");

    // Root now meets a shared-name folder owned by another user and still gets its own, ending in
    // -0.
    const auto mine = runWith(standIn);
    ASSERT_TRUE(std::holds_alternative<QByteArray>(mine))
        << localizedDescription(std::get<ClaudeFailure>(mine)).toStdString();
    EXPECT_EQ(std::get<QByteArray>(mine).trimmed().toStdString(), tmp + "/" + name + "-0");
    // And the other user runs again after this one.
    EXPECT_EQ(runAsOther(), tmp + "/" + name + "-65534");
}

// A non-empty standard output is the answer whatever the status. Without one, trimmed standard
// error is the message and never a sign-in failure. Without both, the message gives the exit code,
// where a tool killed by signal 9 reports 128 + 9 = 137.
TEST(ClaudeCLI, OutputStatusAndStandardErrorMapToTheAnswerOrFailure) {
    struct Case {
        const char* name;
        std::string body;
        std::optional<QByteArray> output; // the bytes answered, or:
        ClaudeCLIError error = ClaudeCLIError::timedOut();
    } cases[] = {
        {"output wins over a failing status", "echo '{}'; echo noise >&2; exit 1", "{}\n"},
        {"silent failure", "exit 2", std::nullopt,
         ClaudeCLIError::failed(QStringLiteral("Claude Code exited with code 2."))},
        {"standard error alone is never a sign-in failure",
         "printf '  Please run /login first \\n\\n' >&2; exit 1", std::nullopt,
         ClaudeCLIError::failed(QStringLiteral("Please run /login first"))},
        {"white space on standard error counts as none", "printf ' \\n' >&2; exit 0", std::nullopt,
         ClaudeCLIError::failed(QStringLiteral("Claude Code exited with code 0."))},
        {"killed by a signal", "kill -9 $$", std::nullopt,
         ClaudeCLIError::failed(QStringLiteral("Claude Code exited with code 137."))},
        {"exits without reading a large prompt", "echo answer", "answer\n"},
    };
    // A fresh ClaudeStandIn per case, so no script or recorded file carries over.
    for (const Case& c : cases) {
        ClaudeStandIn standIn;
        standIn.install(c.body);
        // A 1 MiB prompt of ASCII 'p', which the tool in the last case exits without reading; the
        // run must still return its answer.
        const auto result = runWith(standIn, QString(1 << 20, QLatin1Char('p')));
        if (c.output) {
            ASSERT_TRUE(std::holds_alternative<QByteArray>(result)) << c.name;
            EXPECT_EQ(std::get<QByteArray>(result), *c.output) << c.name;
        } else {
            EXPECT_EQ(cliError(result), c.error) << c.name;
        }
    }
}

// The script writes 5,000,000 bytes to standard output and 3,000,000 to standard error, against a
// limit of 1 << 20 = 1,048,576. The output kept is not JSON, so it decodes as unreadable with its
// first 500 bytes as the excerpt.
TEST(ClaudeCLI, AFloodOfOutputIsCappedAndReadAsUnreadable) {
    ClaudeStandIn standIn;
    standIn.install("head -c 5000000 /dev/zero | tr '\\0' 'x'; head -c 3000000 /dev/zero >&2");
    ClaudeCLI::Options options = standIn.options();
    options.outputLimit = 1 << 20;
    const auto result = ClaudeCLI::ask<Probe>({}, {}, {}, QStringLiteral("sonnet"), {}, options);
    EXPECT_EQ(cliError(result),
              ClaudeCLIError::failed(unreadableText + QString(500, QLatin1Char('x'))));
}

// The options give a 300 ms time-out and a 300 ms grace after SIGTERM. The second script traps
// TERM, so only the signal that follows the grace ends it.
TEST(ClaudeCLI, TimeOutTerminatesTheToolEvenWhenItIgnoresTermination) {
    // Only the time-out can end these tools.
    for (const std::string& body :
         {ClaudeStandIn::recordPid("pid") + "; sleep 600",
          "trap '' TERM; " + ClaudeStandIn::recordPid("pid") + "; while :; do sleep 0.05; done"}) {
        ClaudeStandIn standIn;
        standIn.install(body);
        const auto result = runWith(standIn, {}, 300ms);
        EXPECT_EQ(cliError(result), ClaudeCLIError::timedOut()) << body;
        // The run reaps the tool before it returns. (On a loaded machine the
        // time-out may come before the tool recorded its pid.)
        EXPECT_TRUE(!standIn.exists(QStringLiteral("pid")) ||
                    standIn.recordedProcessGone(QStringLiteral("pid")))
            << body;
    }
}

// A second thread waits for the pid file and then requests a stop. run must return ClaudeCancelled
// with the tool already gone; the jthread joins when the test ends.
TEST(ClaudeCLI, CancellationEndsTheRunAndTheTool) {
    ClaudeStandIn standIn;
    standIn.install(ClaudeStandIn::recordPid("pid") + "; sleep 600");
    std::stop_source source;
    std::jthread canceller([&] {
        // Cancels once the tool runs.
        Testing::waitWithoutEvents([&] { return standIn.exists(QStringLiteral("pid")); });
        source.request_stop();
    });
    const auto result = runWith(standIn, {}, Testing::waitLimit, source.get_token());
    ASSERT_TRUE(std::holds_alternative<ClaudeFailure>(result));
    EXPECT_TRUE(std::holds_alternative<ClaudeCancelled>(std::get<ClaudeFailure>(result)));
    EXPECT_TRUE(standIn.recordedProcessGone(QStringLiteral("pid")));
}

TEST(ClaudeCLI, LaunchFailuresPassThroughWithTheSystemDescription) {
    ClaudeStandIn standIn;
    // Executable, but not a program the system can start.
    standIn.write(standIn.homePath(QStringLiteral(".local/bin/claude")), "");
    // write first makes the file executable; writeData then replaces its bytes. The literal is
    // split so the \x7f escape stops after one byte, since the following E would otherwise be read
    // as another hex digit.
    standIn.writeData(QStringLiteral(".local/bin/claude"), QByteArray("\x7f"
                                                                      "ELF garbage"));
    const auto result = runWith(standIn);
    ASSERT_TRUE(std::holds_alternative<ClaudeFailure>(result));
    const auto* launch = std::get_if<ClaudeLaunchError>(&std::get<ClaudeFailure>(result));
    ASSERT_NE(launch, nullptr);
    // The launch error's description names the path that could not start.
    EXPECT_TRUE(launch->description.contains(QStringLiteral(".local/bin/claude")));
}

// ~/.local/bin/claude comes before ~/.claude/local/claude. A file without the execute bit, or a
// directory, at either place is skipped.
TEST(ClaudeCLI, LocatesTheFixedPlacesInOrderSkippingFilesThatCannotRun) {
    ClaudeStandIn standIn;
    const QString first = standIn.homePath(QStringLiteral(".local/bin/claude"));
    const QString second = standIn.homePath(QStringLiteral(".claude/local/claude"));
    standIn.write(second, "exit 0");
    standIn.write(first, "exit 0");
    EXPECT_EQ(ClaudeCLI::locate(standIn.options()), first);
    standIn.write(first, "exit 0", false);
    EXPECT_EQ(ClaudeCLI::locate(standIn.options()), second);
    QFile::remove(first);
    QDir().mkpath(first); // a folder is not a program
    QFile::remove(second);
    // With nothing left in the home, locate finds nothing only when no real tool sits at a system
    // place.
    if (!ClaudeStandIn::realToolAtSystemPlaces()) {
        EXPECT_EQ(ClaudeCLI::locate(standIn.options()), std::nullopt);
    }
}

TEST(ClaudeCLI, SearchesTheApplicationsPathAfterTheFixedPlacesAndBeforeTheLoginShell) {
    if (ClaudeStandIn::realToolAtSystemPlaces())
        GTEST_SKIP() << "a claude executable is installed at a system place";
    ClaudeStandIn standIn;
    const QString first = standIn.pathFolder(1) + QStringLiteral("/claude");
    const QString second = standIn.pathFolder(2) + QStringLiteral("/claude");
    const QString fromShell = standIn.homePath(QStringLiteral("shell-bin/claude"));
    standIn.write(fromShell, "exit 0");
    standIn.setShell("echo \"$HOME/shell-bin/claude\"");
    standIn.write(second, std::string(ClaudeStandIn::record) +
                              R"(echo '{"is_error":false,"structured_output":{"value":"path"}}')");

    // Only on PATH: found there, ahead of the login shell, and run.
    EXPECT_EQ(ClaudeCLI::locate(standIn.options()), second);
    // The tool in the second PATH folder records its call and answers, which shows that ask runs
    // the file locate found.
    const auto answer =
        ClaudeCLI::ask<Probe>({}, {}, {}, QStringLiteral("sonnet"), {}, standIn.options());
    ASSERT_TRUE(std::holds_alternative<Probe>(answer));
    EXPECT_EQ(std::get<Probe>(answer).value, QStringLiteral("path"));

    // Earlier on PATH but not a program: a plain file, then a folder.
    standIn.write(first, "exit 0", false);
    EXPECT_EQ(ClaudeCLI::locate(standIn.options()), second);
    QFile::remove(first);
    QDir().mkpath(first);
    EXPECT_EQ(ClaudeCLI::locate(standIn.options()), second);

    // A fixed place still comes first.
    const QString fixed = standIn.homePath(QStringLiteral(".local/bin/claude"));
    standIn.write(fixed, "exit 0");
    EXPECT_EQ(ClaudeCLI::locate(standIn.options()), fixed);
    QFile::remove(fixed);

    // Empty and relative entries never make the current folder decide.
    QDir().mkpath(standIn.homePath(QStringLiteral("bin")));
    standIn.write(standIn.homePath(QStringLiteral("claude")), "exit 0");
    standIn.write(standIn.homePath(QStringLiteral("bin/claude")), "exit 0");
    const QString previous = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(standIn.home()));
    // With the current folder set to home and PATH set to ":bin:.", the empty entry and "." would
    // lead to home/claude and "bin" to home/bin/claude. locate skips all three and falls through
    // to the login shell.
    const std::optional<QString> found = [&] {
        const ScopedEnvironment path("PATH", ":bin:.");
        return ClaudeCLI::locate(standIn.options());
    }();
    QDir::setCurrent(previous);
    EXPECT_EQ(found, fromShell);
}

// The login shell runs with -lc and "command -v claude". Its output counts only when the status is
// 0 and, once trimmed, it is an absolute path to an executable file. Anything else, including a
// shell cut off by lookupTimeout, finds nothing.
TEST(ClaudeCLI, AsksTheLoginShellWhenTheFixedPlacesHoldNothing) {
    if (ClaudeStandIn::realToolAtSystemPlaces())
        GTEST_SKIP() << "a claude executable is installed at a system place";
    ClaudeStandIn standIn;
    const QString tool = standIn.homePath(QStringLiteral("bin/claude"));
    standIn.write(tool, "exit 0");
    // A plain file, for the case of a path that cannot run.
    standIn.write(standIn.homePath(QStringLiteral("bin/plain")), "exit 0", false);
    struct Case {
        const char* name;
        std::string shell;
        std::optional<QString> found;
    } cases[] = {
        {"a path with white space around it", "printf '  %s\\n' \"$HOME/bin/claude\"", tool},
        {"the arguments are -lc and the command",
         "[ \"$1\" = -lc ] && [ \"$2\" = 'command -v claude' ] && [ $# = 2 ] && echo "
         "\"$HOME/bin/claude\"",
         tool},
        {"an alias definition", "echo 'claude: aliased to npx claude'", std::nullopt},
        {"a relative path", "cd \"$HOME\" && echo bin/claude", std::nullopt},
        {"a file that cannot run", "echo \"$HOME/bin/plain\"", std::nullopt},
        {"a failing status", "echo \"$HOME/bin/claude\"; exit 1", std::nullopt},
        {"nothing", "exit 0", std::nullopt},
        {"a shell that never ends", "echo \"$HOME/bin/claude\"; sleep 600", std::nullopt},
    };
    for (const Case& c : cases) {
        standIn.setShell(c.shell);
        ClaudeCLI::Options options = standIn.options();
        if (std::string_view(c.name) == "a shell that never ends")
            options.lookupTimeout = 300ms; // only the lookup's time-out ends it
        EXPECT_EQ(ClaudeCLI::locate(options), c.found) << c.name;
    }
}

// When locate finds nothing, the run fails as notInstalled before the work folder is made.
TEST(ClaudeCLI, NoToolAnywhereIsNotInstalledAndStartsNothing) {
    if (ClaudeStandIn::realToolAtSystemPlaces())
        GTEST_SKIP() << "a claude executable is installed at a system place";
    ClaudeStandIn standIn;
    EXPECT_EQ(cliError(runWith(standIn)), ClaudeCLIError::notInstalled());
    EXPECT_FALSE(QFile::exists(ClaudeCLI::workFolder()));
}
