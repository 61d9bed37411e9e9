#pragma once

#include "model/ClaudeCLI.h"

#include <QJsonValue>
#include <QString>

#include <optional>
#include <stop_token>

// The answer of "Ask AI: What Is This?" for one file or folder.
struct FolderAdvice {
    enum class Verdict { safe, caution, dangerous, unknown };
    enum class Confidence { high, medium, low };

    QString what;
    QString owner;
    Verdict verdict = Verdict::unknown;
    QString consequences;
    QString recreated;
    QString advice;
    Confidence confidence = Confidence::low;

    bool operator==(const FolderAdvice&) const = default;

    // Decodes the answer object: all seven keys required, other keys ignored,
    // verdict and confidence matched exactly against their raw values.
    static std::optional<FolderAdvice> fromJson(const QJsonValue& json);

    // The JSON schema handed to the tool (698 bytes).
    static const QString& schema();
    // The system prompt, built once per process with appName.
    static const QString& systemPrompt();
    static QString makeSystemPrompt(const QString& appName);
    // The prompt on standard input: the question, then the scan data between tags.
    static QString userPrompt(const QString& scanData);

    // Asks `claude` (model "opus") about the node described by scanData.
    // Blocks until the answer is in: call it from a worker thread.
    static ClaudeResult<FolderAdvice> ask(const QString& scanData, std::stop_token stop = {},
                                          const ClaudeCLI::Options& options = {});
};

QString rawValue(FolderAdvice::Verdict verdict);
QString rawValue(FolderAdvice::Confidence confidence);
std::optional<FolderAdvice::Verdict> verdictFromRaw(const QString& raw);
std::optional<FolderAdvice::Confidence> confidenceFromRaw(const QString& raw);
