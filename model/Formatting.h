#pragma once

#include <QString>

#include <cstdint>

// The process-wide formatting of sizes, counts, shares and paths. Every screen,
// notice and prompt formats through these, so they read the same everywhere.
// All of them are safe to call from any thread; they read the default QLocale
// and the home directory at each call.

// A size in the decimal file-size style of the current locale (powers of 1,000,
// one fraction digit above a kilobyte). Sizes above the largest signed 64-bit
// value are shown as that value.
QString formattedByteCount(std::uint64_t bytes);

// The count with the locale's grouping, a space, then "item" for exactly 1 and
// "items" for every other count.
QString itemCountPhrase(std::int64_t count);

// part as a percentage of total with one fraction digit in the locale's form;
// "—" for a zero total and "<" + the formatted 0.1 % for a share below 0.1 %.
QString percentString(std::uint64_t part, std::uint64_t total);

// The path with "~" in place of the user's home directory when it is the home
// directory or lies inside it; any other path unchanged.
QString abbreviatingHome(const QString& path);

// The text as one line of a prompt: line feed, carriage return and tab as
// "\n", "\r" and "\t", every other control character (U+0000–U+001F,
// U+007F, U+0085) and the line and paragraph separators (U+2028, U+2029) as
// "\u" and four lower-case hex digits; everything else unchanged.
QString promptLine(const QString& text);
