/*
 * Checks the text helpers from Formatting.h: item counts, percentages, byte counts, home-folder
 * abbreviation and promptLine escaping, each against a table of inputs and expected strings. The
 * fixture holds an English locale. The locale tests switch the QLocale default to German to show
 * that digit grouping, decimal separators and the percent pattern follow it.
 */
#include "model/Formatting.h"

#include <gtest/gtest.h>

#include "tests/model/QtPrinters.h"
#include "tests/support/ScopedEnvironment.h"

#include <QLocale>

namespace {

// Runs every test in a fixed locale.
class Formatting : public ::testing::Test {
    // Held for each test's lifetime, so expected strings such as "1,234 items" do not depend on
    // the machine's settings.
    ScopedEnglishLocale english;
};

} // namespace

TEST_F(Formatting, ItemCountPhraseUsesSingularOnlyForOne) {
    const std::pair<std::int64_t, QString> cases[] = {
        {1, "1 item"}, {0, "0 items"}, {2, "2 items"}, {-1, "-1 items"}, {1234, "1,234 items"}};
    for (const auto& [count, text] : cases)
        EXPECT_EQ(itemCountPhrase(count), text) << count;
}

TEST_F(Formatting, ItemCountPhraseFollowsTheLocale) {
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    EXPECT_EQ(itemCountPhrase(1234567), "1.234.567 items");
}

TEST_F(Formatting, PercentStringRules) {
    const struct {
        std::uint64_t part, total;
        QString text;
    } cases[] = {
        {0, 0, "—"},     {5, 0, "—"},      {0, 1000, "<0.1%"}, {1, 1000, "0.1%"},
        {1, 3, "33.3%"}, {3, 2, "150.0%"}, {1, 1001, "<0.1%"}, {UINT64_MAX, UINT64_MAX, "100.0%"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(percentString(c.part, c.total), c.text) << c.part << " of " << c.total;
}

TEST_F(Formatting, PercentStringUsesTheLocalePattern) {
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    // German uses a decimal comma and a non-breaking space before the sign, also in the "<" form.
    EXPECT_EQ(percentString(1, 3), QString::fromUtf8("33,3\u00a0%"));
    EXPECT_EQ(percentString(0, 3), QString::fromUtf8("<0,1\u00a0%"));
}

TEST_F(Formatting, ByteCountsAreDecimalAndClamped) {
    const std::pair<std::uint64_t, QString> cases[] = {
        {0, "0 bytes"},   {1, "1 byte"},       {999, "999 bytes"},       {1000, "1.0 kB"},
        {1500, "1.5 kB"}, {1234567, "1.2 MB"}, {98765432109, "98.8 GB"},
    };
    for (const auto& [bytes, text] : cases)
        EXPECT_EQ(formattedByteCount(bytes), text) << bytes;
    // Values above INT64_MAX print as INT64_MAX does, 9.2 EB.
    EXPECT_EQ(formattedByteCount(UINT64_MAX), formattedByteCount(INT64_MAX));
    EXPECT_EQ(formattedByteCount(std::uint64_t{INT64_MAX} + 1), formattedByteCount(INT64_MAX));
    EXPECT_EQ(formattedByteCount(INT64_MAX), "9.2 EB");
}

TEST_F(Formatting, AbbreviatingHomeOnlyInsideTheHomeFolder) {
    ScopedEnvironment home("HOME", "/home/ann");
    const std::pair<QString, QString> cases[] = {
        {"/home/ann", "~"},
        {"/home/ann/Projects", "~/Projects"},
        {"/home/ann/", "~/"},
        {"/home/anna/Projects", "/home/anna/Projects"},
        {"/home/annex", "/home/annex"},
        {"/srv/home/ann", "/srv/home/ann"},
        {"", ""},
    };
    for (const auto& [path, text] : cases)
        EXPECT_EQ(abbreviatingHome(path), text) << path.toStdString();
}

TEST_F(Formatting, AbbreviatingHomeReadsTheHomeFolderAtEachCall) {
    {
        // HOME is read at each call, so a changed value takes effect at once.
        ScopedEnvironment home("HOME", "/home/ann");
        EXPECT_EQ(abbreviatingHome("/home/ann/x"), "~/x");
    }
    ScopedEnvironment home("HOME", "/home/bob");
    EXPECT_EQ(abbreviatingHome("/home/ann/x"), "/home/ann/x");
    EXPECT_EQ(abbreviatingHome("/home/bob/x"), "~/x");
}

TEST(PromptLine, ControlAndLineBreakingCharactersBecomeEscapes) {
    const std::pair<QString, QString> cases[] = {
        {"plain name.txt", "plain name.txt"},
        {"two\nlines", "two\\nlines"},
        {"cr\rtab\t", "cr\\rtab\\t"},
        {QString(QChar(0)) + "\x01\x1f\x7f", "\\u0000\\u0001\\u001f\\u007f"},
        {QString(QChar(0x85)) + QChar(0x2028) + QChar(0x2029), "\\u0085\\u2028\\u2029"},
        {"\\n stays as typed", "\\n stays as typed"},
        {"café 🍰 ‏עברית", "café 🍰 ‏עברית"},
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(promptLine(text), expected) << text.toStdString();
}
