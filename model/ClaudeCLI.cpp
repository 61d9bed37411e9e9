/*
 * Finds the command-line tool, prepares a private work folder for it, runs it once per request
 * with the prompt on standard input, and turns what comes back into output bytes or a typed
 * failure. run calls locate, then workFolder and ensureWorkFolder, then the child process runner.
 * A stop request is checked after the search and again through the child's ending. decodeEnvelope
 * accepts only a JSON object with a boolean is_error, and errorAnswer picks the sign-in case from
 * words in the message. localizedDescription turns each failure into the text to show.
 */
#include "model/ClaudeCLI.h"

#include "core/Utf8.h"
#include "platform/AppIdentity.h"
#include "platform/ChildProcess.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <array>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const char* const installPage = "https://docs.claude.com/en/docs/claude-code/setup";

// Bytes as text, each invalid UTF-8 sequence shown as U+FFFD.
QString repairedText(std::string_view bytes) {
    return QString::fromStdString(DiskCore::repairUtf8(bytes));
}

// stat follows links, so a link to an executable regular file counts. access checks execute
// permission for the real user. A path that encodes to nothing is refused before either call.
bool isExecutableFile(const QString& path) {
    const QByteArray bytes = QFile::encodeName(path);
    struct stat info;
    return !bytes.isEmpty() && ::stat(bytes.constData(), &info) == 0 && S_ISREG(info.st_mode) &&
           ::access(bytes.constData(), X_OK) == 0;
}

// The folder the XDG base directories name for this user's runtime files:
// none unless it is set, absolute, and a real folder of this user that no one
// else may enter (as the XDG base directory rules require of it).
std::optional<QString> runtimeFolder() {
    // An unset variable reads as empty and fails the absolute-path test below.
    const QString folder = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!folder.startsWith(QLatin1Char('/')))
        return std::nullopt;
    struct stat info;
    // lstat rather than stat, so a link named by the variable is refused instead of followed. The
    // permission bits must be exactly 0700: 0750, for example, fails.
    if (::lstat(QFile::encodeName(folder).constData(), &info) != 0 || !S_ISDIR(info.st_mode) ||
        info.st_uid != ::geteuid() || (info.st_mode & 0777) != 0700)
        return std::nullopt;
    // Trailing slashes are dropped, so appending a name gives a single separator.
    return QDir::cleanPath(folder);
}

// A user as people know them: the login name, else the number.
QString userName(uid_t uid) {
    // getpwuid_r writes the entry's strings into this buffer. A failure, no entry or an empty name
    // falls back to the number, e.g. "user ID 1001".
    std::array<char, 4096> buffer;
    passwd entry;
    passwd* found = nullptr;
    if (::getpwuid_r(uid, &entry, buffer.data(), buffer.size(), &found) == 0 && found &&
        found->pw_name && *found->pw_name)
        return QFile::decodeName(found->pw_name);
    return QStringLiteral("user ID %1").arg(uid);
}

// Sockets, pipes and devices all read as "special file" in the messages.
QString kindOfEntry(mode_t mode) {
    if (S_ISDIR(mode))
        return QStringLiteral("folder");
    if (S_ISLNK(mode))
        return QStringLiteral("link");
    if (S_ISREG(mode))
        return QStringLiteral("file");
    return QStringLiteral("special file");
}

// Creates the work folder when it is missing. What stands there but is not a
// private folder of this user (a link, a file, a folder that another user
// made first in a shared temporary directory, one that others may enter) must
// not become the tool's current directory: the answer is then what is there
// and who can remove it, since no later request can succeed before.
std::optional<ClaudeWorkFolderError> ensureWorkFolder(const QString& folder) {
    // The parent is created first, because mkdir below makes only the last component.
    QDir().mkpath(QFileInfo(folder).path());
    const QByteArray path = QFile::encodeName(folder);
    ::mkdir(path.constData(), 0700); // an error shows in the check below or at the launch
    struct stat info;
    if (::lstat(path.constData(), &info) != 0)
        return std::nullopt; // the launch reports the missing folder
    const QString kind = kindOfEntry(info.st_mode);
    // Ownership is checked before type, so a link or file of another user reports its owner, the
    // one who can remove it.
    if (info.st_uid != ::geteuid())
        return ClaudeWorkFolderError{
            QStringLiteral("Couldn’t start Claude Code: its work folder “%1” is taken by a %2 "
                           "of another user (%3). Only they or an administrator can remove it.")
                .arg(folder, kind, userName(info.st_uid))};
    // lstat does not follow links, so a link to a folder lands here as a link.
    if (!S_ISDIR(info.st_mode))
        return ClaudeWorkFolderError{
            QStringLiteral("Couldn’t start Claude Code: its work folder “%1” is a %2, not a "
                           "folder. Remove the %2, then try again.")
                .arg(folder, kind)};
    // Any group or other permission bit makes the folder open to others; mode 0755, for example,
    // fails here.
    if ((info.st_mode & 077) != 0)
        return ClaudeWorkFolderError{
            QStringLiteral("Couldn’t start Claude Code: its work folder “%1” is open to other "
                           "users. Remove it or make it private, then try again.")
                .arg(folder)};
    return std::nullopt;
}

} // namespace

// notLoggedIn puts the tool's own message after the sign-in advice, while failed shows only that
// message.
QString ClaudeCLIError::localizedDescription() const {
    switch (kind_) {
    case Case::notLoggedIn:
        return QStringLiteral(
                   "Claude Code isn’t signed in. Run `claude` in a terminal and use /login, "
                   "then try again.\n\n") +
               detail_;
    case Case::failed:
        return detail_;
    case Case::notInstalled:
        return QStringLiteral("Claude Code isn’t installed. Install it from ") +
               QLatin1String(installPage) +
               QStringLiteral(", sign in with your Claude account, then try again.");
    case Case::timedOut:
        return QStringLiteral("Claude didn’t answer in time. Try again in a moment.");
    }
    // Reached only if kind_ holds a value outside the listed cases.
    return detail_;
}

// ClaudeCancelled has no arm here and gives an empty string.
QString localizedDescription(const ClaudeFailure& failure) {
    if (const auto* error = std::get_if<ClaudeCLIError>(&failure))
        return error->localizedDescription();
    if (const auto* launch = std::get_if<ClaudeLaunchError>(&failure))
        return launch->description;
    if (const auto* folder = std::get_if<ClaudeWorkFolderError>(&failure))
        return folder->description;
    return {};
}

namespace ClaudeCLI {

// Always false on this platform.
bool requiresNewerMacOS() {
    return false;
}

QString requiresNewerMacOSHelp() {
    return QStringLiteral("AI needs Claude Code, which requires macOS 13 or later.");
}

// Prefers /bin/zsh when it is an executable regular file, then the password entry's shell, then
// $SHELL, which may be empty.
QString loginShell() {
    const QString zsh = QStringLiteral("/bin/zsh");
    if (isExecutableFile(zsh))
        return zsh;
    std::array<char, 4096> buffer;
    passwd entry;
    passwd* found = nullptr;
    if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found &&
        found->pw_shell && *found->pw_shell)
        return QFile::decodeName(found->pw_shell);
    return qEnvironmentVariable("SHELL");
}

// Searches the fixed install places first, then PATH, and last asks a login shell, which costs a
// child process bounded by lookupTimeout. The first executable found wins.
std::optional<QString> locate(const Options& options, std::stop_token stop) {
    const QString home = QDir::homePath();
    const QString places[] = {
        home + QStringLiteral("/.local/bin/claude"),
        home + QStringLiteral("/.claude/local/claude"),
        QStringLiteral("/opt/homebrew/bin/claude"),
        QStringLiteral("/usr/local/bin/claude"),
    };
    for (const QString& place : places)
        if (isExecutableFile(place))
            return place;
    // The desktop session hands the application the user's PATH, which a login
    // shell may not rebuild. Only absolute folders count: an empty or relative
    // entry would make the current folder decide what runs.
    for (const QString& folder : qEnvironmentVariable("PATH").split(QLatin1Char(':'))) {
        // cleanPath collapses a trailing slash in the entry, so "/usr/bin/" gives one separator
        // before the name.
        const QString candidate = QDir::cleanPath(folder + QStringLiteral("/claude"));
        if (folder.startsWith(QLatin1Char('/')) && isExecutableFile(candidate))
            return candidate;
    }

    const QString shell = options.loginShell.isEmpty() ? loginShell() : options.loginShell;
    if (shell.isEmpty())
        return std::nullopt;
    Platform::ChildProcessSpec spec;
    spec.executable = QFile::encodeName(shell).toStdString();
    // -l makes the shell read its login files, which may add folders to PATH; command -v prints
    // what the name resolves to.
    spec.arguments = {"-lc", "command -v claude"};
    spec.captureStandardError = false;
    spec.timeout = options.lookupTimeout;
    // The grace period never exceeds the lookup timeout itself.
    spec.terminationGrace = std::min(options.terminationGrace, options.lookupTimeout);
    // 64 << 10 is 65536 bytes, ample for a single path line.
    spec.outputLimit = 64 << 10;
    const auto outcome = Platform::runChildProcess(spec, stop);
    const auto* result = std::get_if<Platform::ChildProcessResult>(&outcome);
    // A launch error, a signal, a timeout or a nonzero status all count as not found.
    if (!result || result->ending != Platform::ChildProcessResult::Ending::exited ||
        result->exitStatus != 0)
        return std::nullopt;
    const QString path = repairedText(result->standardOutput).trimmed();
    // Only an absolute path names a program; an alias or function definition does not.
    if (path.startsWith(QLatin1Char('/')) && isExecutableFile(path))
        return path;
    return std::nullopt;
}

QString workFolder() {
    // Inside the runtime folder the name needs no user suffix, since that folder is already this
    // user's own.
    const QString name = Platform::appName() + QStringLiteral("-claude");
    if (const std::optional<QString> runtime = runtimeFolder())
        return *runtime + QLatin1Char('/') + name;
    // The temporary directory may be shared by every user: the name is this user's own.
    return QDir::tempPath() + QLatin1Char('/') + name + QLatin1Char('-') +
           QString::number(::geteuid());
}

// The empty strings after --tools and --setting-sources are passed as separate empty arguments.
// The prompt is not among the arguments; it goes on standard input.
QStringList arguments(const QString& systemPrompt, const QString& schema, const QString& model) {
    return {QStringLiteral("-p"),
            QStringLiteral("--model"),
            model,
            QStringLiteral("--tools"),
            QString(),
            QStringLiteral("--no-session-persistence"),
            QStringLiteral("--strict-mcp-config"),
            QStringLiteral("--setting-sources"),
            QString(),
            QStringLiteral("--output-format"),
            QStringLiteral("json"),
            QStringLiteral("--system-prompt"),
            systemPrompt,
            QStringLiteral("--json-schema"),
            schema};
}

ClaudeResult<QByteArray> run(const QString& prompt, const QString& systemPrompt,
                             const QString& schema, const QString& model, std::stop_token stop,
                             const Options& options) {
    // locate may run a login shell, so a stop requested meanwhile is reported as cancellation
    // before a missing tool is reported.
    const std::optional<QString> executable = locate(options, stop);
    if (stop.stop_requested())
        return ClaudeFailure(ClaudeCancelled{});
    if (!executable)
        return ClaudeFailure(ClaudeCLIError::notInstalled());

    // The folder is checked on every run, since it can be removed or replaced between requests.
    const QString folder = workFolder();
    if (std::optional<ClaudeWorkFolderError> problem = ensureWorkFolder(folder))
        return ClaudeFailure(std::move(*problem));

    Platform::ChildProcessSpec spec;
    spec.executable = QFile::encodeName(*executable).toStdString();
    for (const QString& argument : arguments(systemPrompt, schema, model))
        spec.arguments.push_back(argument.toStdString());
    spec.workingDirectory = QFile::encodeName(folder).toStdString();
    // toStdString encodes the prompt as UTF-8 for the child's standard input.
    spec.input = prompt.toStdString();
    spec.timeout = options.timeout;
    spec.terminationGrace = options.terminationGrace;
    spec.outputLimit = options.outputLimit;

    const auto outcome = Platform::runChildProcess(spec, stop);
    if (const auto* launch = std::get_if<Platform::ChildProcessLaunchError>(&outcome))
        return ClaudeFailure(ClaudeLaunchError{QString::fromStdString(launch->description)});
    const auto& result = std::get<Platform::ChildProcessResult>(outcome);
    using Ending = Platform::ChildProcessResult::Ending;
    if (result.ending == Ending::cancelled)
        return ClaudeFailure(ClaudeCancelled{});
    if (result.ending == Ending::timedOut)
        return ClaudeFailure(ClaudeCLIError::timedOut());
    // Any standard output counts as the answer, whatever the exit status. It is returned undecoded
    // for the caller to read.
    if (!result.standardOutput.empty())
        return QByteArray::fromStdString(result.standardOutput);
    // Without output, the trimmed standard error becomes the message. With neither, only the exit
    // code is reported, e.g. "Claude Code exited with code 1."
    const QString complaint = repairedText(result.standardError).trimmed();
    if (!complaint.isEmpty())
        return ClaudeFailure(ClaudeCLIError::failed(complaint));
    return ClaudeFailure(ClaudeCLIError::failed(
        QStringLiteral("Claude Code exited with code %1.").arg(result.exitStatus)));
}

// Shows at most the first 500 bytes. A cut through a multibyte character is repaired to U+FFFD
// rather than failing.
ClaudeCLIError unreadableAnswer(const QByteArray& output) {
    const std::string_view excerpt(
        output.constData(), std::min<std::size_t>(500, static_cast<std::size_t>(output.size())));
    return ClaudeCLIError::failed(QStringLiteral("Couldn’t read Claude’s answer.\n\n") +
                                  repairedText(excerpt));
}

// Without a result text, a generic message is used. The match is on lower-cased substrings, so
// "Please log in" or "Invalid API key" read as not signed in.
ClaudeCLIError errorAnswer(const std::optional<QString>& result) {
    const QString message = result.value_or(QStringLiteral("Claude returned an error."));
    const QString lowered = message.toLower();
    for (const char* words : {"login", "log in", "api key", "authenticat"})
        if (lowered.contains(QLatin1String(words)))
            return ClaudeCLIError::notLoggedIn(message);
    return ClaudeCLIError::failed(message);
}

// Fails on invalid JSON, on a document that is not an object, or on an is_error that is missing or
// not a boolean.
std::optional<Envelope> decodeEnvelope(const QByteArray& output) {
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(output, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    const QJsonObject object = document.object();
    const QJsonValue isError = object.value(QLatin1String("is_error"));
    if (!isError.isBool())
        return std::nullopt;
    Envelope envelope;
    envelope.isError = isError.toBool();
    const QJsonValue result = object.value(QLatin1String("result"));
    // A string result is kept, and a null or absent one leaves it empty. Any other type rejects
    // the whole envelope.
    if (result.isString())
        envelope.result = result.toString();
    else if (!result.isNull() && !result.isUndefined())
        return std::nullopt;
    const QJsonValue structured = object.value(QLatin1String("structured_output"));
    // An absent structured_output becomes JSON null, so absent and explicit null read the same.
    envelope.structuredOutput =
        structured.isUndefined() ? QJsonValue(QJsonValue::Null) : structured;
    return envelope;
}

} // namespace ClaudeCLI
