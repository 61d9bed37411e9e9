/*
 * Implements the shared formatters on top of QLocale, with ICU for percentages. Each call reads
 * the default QLocale and the home path anew. Percent formatting tries a per-thread cached ICU
 * formatter first and falls back to QLocale's fixed-point text plus its percent sign when ICU
 * fails.
 */
#include "model/Formatting.h"

#include <QDir>
#include <QLocale>

#include <unicode/unum.h>

#include <algorithm>
#include <iterator>
#include <limits>
#include <memory>
#include <optional>

namespace {

// formattedDataSize takes a signed qint64, so unsigned sizes above this are clamped to it.
constexpr std::uint64_t largestSize = std::numeric_limits<std::int64_t>::max();

struct NumberFormatCloser {
    void operator()(UNumberFormat* format) const { unum_close(format); }
};

// The locale's own percent pattern (placement of the sign, spacing) comes from
// ICU; QLocale has no percent style of its own.
// Opening a formatter costs far more than formatting (a list formats a share
// for every row it paints): each thread keeps the one of the last locale.
UNumberFormat* percentFormat(const QString& localeName) {
    // One thread's cache: the locale name it was opened for and the owning handle, which
    // unum_close releases when the entry is replaced or the thread ends.
    struct Cached {
        QString locale;
        std::unique_ptr<UNumberFormat, NumberFormatCloser> format;
    };
    // Each thread has its own entry, so a formatter is never used by two threads at once.
    thread_local Cached cached;
    if (cached.format && cached.locale == localeName)
        return cached.format.get();
    UErrorCode status = U_ZERO_ERROR;
    const QByteArray localeID = localeName.toUtf8();
    std::unique_ptr<UNumberFormat, NumberFormatCloser> format(
        unum_open(UNUM_PERCENT, nullptr, 0, localeID.constData(), nullptr, &status));
    // On failure the old cache entry stays and nullptr is returned; the next call with the same
    // locale tries to open again.
    if (U_FAILURE(status) || !format)
        return nullptr;
    // Exactly one fraction digit: a fraction of 0.25 formats as 25.0 % in the locale's pattern.
    unum_setAttribute(format.get(), UNUM_MIN_FRACTION_DIGITS, 1);
    unum_setAttribute(format.get(), UNUM_MAX_FRACTION_DIGITS, 1);
    // Replacing the entry closes the formatter of the previous locale.
    cached = {localeName, std::move(format)};
    return cached.format.get();
}

std::optional<QString> icuPercent(const QLocale& locale, double fraction) {
    UNumberFormat* format = percentFormat(locale.name());
    if (!format)
        return std::nullopt;
    UErrorCode status = U_ZERO_ERROR;
    // unum_formatDouble reports the length it needed, so a length of 64 or more means the text was
    // cut off and is treated as a failure.
    UChar buffer[64];
    const int32_t length =
        unum_formatDouble(format, fraction, buffer, std::size(buffer), nullptr, &status);
    if (U_FAILURE(status) || length < 0 || length >= static_cast<int32_t>(std::size(buffer)))
        return std::nullopt;
    return QString::fromUtf16(reinterpret_cast<const char16_t*>(buffer), length);
}

} // namespace

// Example: 1 byte comes back from Qt as "1 bytes" and is chopped to "1 byte"; every other count is
// returned as Qt words it.
QString formattedByteCount(std::uint64_t bytes) {
    const auto clamped = static_cast<qint64>(std::min(bytes, largestSize));
    QString text = QLocale().formattedDataSize(clamped, 1, QLocale::DataSizeSIFormat);
    // Without a translation Qt words a single byte as "1 bytes" ("1 Bytes", "1 octets").
    if (clamped == 1 && text.endsWith(QLatin1Char('s')) &&
        (text.endsWith(QStringLiteral("bytes"), Qt::CaseInsensitive) ||
         text.endsWith(QStringLiteral("octets"))))
        text.chop(1);
    return text;
}

QString itemCountPhrase(std::int64_t count) {
    return QLocale().toString(static_cast<qlonglong>(count)) +
           (count == 1 ? QStringLiteral(" item") : QStringLiteral(" items"));
}

// Example: 1 of 4 gives 25.0; 1 of 2000 gives 0.05, which is shown as the formatted 0.1 with "<"
// in front.
QString percentString(std::uint64_t part, std::uint64_t total) {
    if (total == 0)
        return QStringLiteral("—");
    const double share = static_cast<double>(part) / static_cast<double>(total) * 100.0;
    const bool below = share < 0.1;
    const double shown = below ? 0.1 : share;
    const QLocale locale;
    QString text = icuPercent(locale, shown / 100.0)
                       .value_or(locale.toString(shown, 'f', 1) + locale.percent());
    return below ? QStringLiteral("<") + text : text;
}

// With home /home/u: "/home/u/x" becomes "~/x", while "/home/user2" stays unchanged, because the
// slash is required after the home path.
QString abbreviatingHome(const QString& path) {
    const QString home = QDir::homePath();
    if (path == home)
        return QStringLiteral("~");
    if (path.startsWith(home + QLatin1Char('/')))
        return QStringLiteral("~") + path.mid(home.size());
    return path;
}

QString promptLine(const QString& text) {
    QString result;
    result.reserve(text.size());
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u == u'\n')
            result += QStringLiteral("\\n");
        else if (u == u'\r')
            result += QStringLiteral("\\r");
        else if (u == u'\t')
            result += QStringLiteral("\\t");
        else if (u < 0x20 || u == 0x7f || u == 0x85 || u == 0x2028 || u == 0x2029)
            result += QStringLiteral("\\u%1").arg(static_cast<int>(u), 4, 16, QLatin1Char('0'));
        else
            result += c;
    }
    return result;
}
