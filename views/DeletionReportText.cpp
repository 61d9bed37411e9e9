/*
 * Turns a DeletionReport into the alert's title and message. The title depends only on whether any
 * failures were recorded. The summary adds lines in a fixed order: moved count and freed bytes,
 * then the missing count when nonzero, up to eight failures with a remainder line, the AI-excluded
 * count when at least one, and a closing restore hint.
 */
#include "views/DeletionReportText.h"

#include "kit/PlainText.h"
#include "model/Formatting.h"

#include <QStringList>

namespace DeletionReportText {

QString title(const DeletionReport& report) {
    return report.failures.empty() ? QStringLiteral("Moved to Trash")
                                   : QStringLiteral("Deletion Finished with Errors");
}

QString summary(const DeletionReport& report) {
    // With 11 failures, the first 8 are listed, followed by "…and 3 more". With 8 or fewer, all of
    // them are listed and no remainder line is added.
    constexpr std::size_t listed = 8;
    QStringList lines;
    lines << QStringLiteral("Moved ") + itemCountPhrase(report.trashed) +
                 QStringLiteral(", freed about ") + formattedByteCount(report.freed) +
                 QStringLiteral(".");
    // A zero count adds no line.
    if (report.alreadyMissing > 0)
        lines << QStringLiteral("Already missing from disk: ") +
                     QString::number(report.alreadyMissing) + QStringLiteral(".");
    if (!report.failures.empty()) {
        lines << QStringLiteral("Couldn’t move:");
        for (std::size_t i = 0; i < std::min(listed, report.failures.size()); ++i) {
            const DeletionReport::Failure& failure = report.failures[i];
            lines << QStringLiteral("• ") + oneLine(failure.path) + QStringLiteral(": ") +
                         oneLine(failure.message);
        }
        if (report.failures.size() > listed)
            lines << QStringLiteral("…and ") + QString::number(report.failures.size() - listed) +
                         QStringLiteral(" more");
    }
    if (report.autoExcluded >= 1)
        lines << itemCountPhrase(report.autoExcluded) +
                     QStringLiteral(" suggested by AI couldn’t be moved and won’t be suggested "
                                    "again (Settings → Never Suggest).");
    // This line is always last, even when nothing was moved.
    lines << QStringLiteral("You can restore the files from the Trash.");
    return lines.join(QLatin1Char('\n'));
}

} // namespace DeletionReportText
