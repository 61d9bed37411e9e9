#pragma once

#include <QByteArray>
#include <QJsonValue>
#include <QString>
#include <QStringList>

#include <chrono>
#include <cstddef>
#include <optional>
#include <stop_token>
#include <variant>

// The failures of a `claude` request that the user is shown.
class ClaudeCLIError {
public:
    enum class Case { notLoggedIn, failed, notInstalled, timedOut };

    static ClaudeCLIError notLoggedIn(QString detail) {
        return {Case::notLoggedIn, std::move(detail)};
    }
    static ClaudeCLIError failed(QString message) { return {Case::failed, std::move(message)}; }
    static ClaudeCLIError notInstalled() { return {Case::notInstalled, {}}; }
    static ClaudeCLIError timedOut() { return {Case::timedOut, {}}; }

    Case kind() const { return kind_; }
    // The sign-in detail of notLoggedIn, the message of failed; empty otherwise.
    const QString& detail() const { return detail_; }
    QString localizedDescription() const;

    bool operator==(const ClaudeCLIError&) const = default;

private:
    ClaudeCLIError(Case kind, QString detail) : kind_(kind), detail_(std::move(detail)) {}
    Case kind_;
    QString detail_;
};

// The tool could not be started; the description is the system's own.
struct ClaudeLaunchError {
    QString description;
    bool operator==(const ClaudeLaunchError&) const = default;
};

// The tool's work folder cannot be used: something else is in its place (see
// ClaudeCLI::workFolder). The description says what is there and who may
// remove it; until then every request fails the same way.
struct ClaudeWorkFolderError {
    QString description;
    bool operator==(const ClaudeWorkFolderError&) const = default;
};

// The caller stopped the request. Never shown.
struct ClaudeCancelled {
    bool operator==(const ClaudeCancelled&) const = default;
};

using ClaudeFailure =
    std::variant<ClaudeCLIError, ClaudeLaunchError, ClaudeWorkFolderError, ClaudeCancelled>;

// The text to show for a failure; empty for a cancellation.
QString localizedDescription(const ClaudeFailure& failure);

// A request's answer or why there is none.
template <class T> using ClaudeResult = std::variant<T, ClaudeFailure>;

// The bridge to the outside `claude` command-line tool. Every call is
// synchronous and blocks its thread until the tool has ended: call it from a
// worker thread, never the main thread. Calls may run concurrently.
namespace ClaudeCLI {

struct Options {
    std::chrono::milliseconds timeout{std::chrono::seconds(180)};
    // After the time-out or a cancellation, how long the tool may take to end
    // after SIGTERM before it is killed.
    std::chrono::milliseconds terminationGrace{std::chrono::seconds(2)};
    // Bound on the login-shell lookup of the executable.
    std::chrono::milliseconds lookupTimeout{std::chrono::seconds(5)};
    // Bytes kept of each output of the tool.
    std::size_t outputLimit = std::size_t{16} << 20;
    // The shell asked for the executable when the fixed places hold none;
    // empty means loginShell().
    QString loginShell;
};

// Always false here: the tool's availability is never checked in advance, a
// missing tool is reported by the request that needs it.
bool requiresNewerMacOS();
// What the interface says where an AI feature is unavailable for that reason.
QString requiresNewerMacOSHelp();

// The shell asked for `claude` when the fixed places hold none: /bin/zsh when
// present, else the user's login shell (passwd entry, else $SHELL); empty when
// there is none.
QString loginShell();

// The path of the `claude` executable: the four fixed places (two of them in
// $HOME) in order, then the absolute folders of the application's own PATH in
// order, then `command -v claude` in a login shell, which must answer an
// absolute path. Only executable regular files count. None when nothing is
// found (or the lookup is stopped); never fails.
std::optional<QString> locate(const Options& options = {}, std::stop_token stop = {});

// The folder the tool runs in, this user's own: appName + "-claude" in the
// user's runtime folder ($XDG_RUNTIME_DIR) when that is set and private, else
// appName + "-claude-" + the user's ID in the temporary directory. A run
// creates it when it is missing and refuses it (ClaudeWorkFolderError) when
// it is not a folder of this user that no one else may enter.
QString workFolder();

// The 15 arguments of every run.
QStringList arguments(const QString& systemPrompt, const QString& schema, const QString& model);

// Runs the tool once with the prompt on standard input; answers what it wrote
// to standard output.
ClaudeResult<QByteArray> run(const QString& prompt, const QString& systemPrompt,
                             const QString& schema, const QString& model, std::stop_token stop = {},
                             const Options& options = {});

// The fixed failure for output that is not a readable answer.
ClaudeCLIError unreadableAnswer(const QByteArray& output);
// The failure for an error answer: notLoggedIn when its text mentions signing
// in, else failed; "Claude returned an error." when it has no text.
ClaudeCLIError errorAnswer(const std::optional<QString>& result);

// The tool's result envelope with structured_output still undecoded (Null
// when absent or null). None when the output is not such an envelope.
struct Envelope {
    bool isError = false;
    std::optional<QString> result;
    QJsonValue structuredOutput;
};
std::optional<Envelope> decodeEnvelope(const QByteArray& output);

// Decodes the tool's output into the answer type T, which provides
// `static std::optional<T> fromJson(const QJsonValue&)`.
template <class T> ClaudeResult<T> decodeAnswer(const QByteArray& output) {
    const std::optional<Envelope> envelope = decodeEnvelope(output);
    if (!envelope)
        return ClaudeFailure(unreadableAnswer(output));
    std::optional<T> answer;
    if (!envelope->structuredOutput.isNull()) {
        answer = T::fromJson(envelope->structuredOutput);
        if (!answer)
            return ClaudeFailure(unreadableAnswer(output));
    }
    if (envelope->isError || !answer)
        return ClaudeFailure(errorAnswer(envelope->result));
    return std::move(*answer);
}

// Runs the tool and decodes its answer as T.
template <class T>
ClaudeResult<T> ask(const QString& prompt, const QString& systemPrompt, const QString& schema,
                    const QString& model, std::stop_token stop = {}, const Options& options = {}) {
    ClaudeResult<QByteArray> output = run(prompt, systemPrompt, schema, model, stop, options);
    if (auto* failure = std::get_if<ClaudeFailure>(&output))
        return std::move(*failure);
    return decodeAnswer<T>(std::get<QByteArray>(output));
}

} // namespace ClaudeCLI
