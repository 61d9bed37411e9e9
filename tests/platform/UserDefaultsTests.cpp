/*
 * Checks that UserDefaults string arrays of any length and plain strings read back as written, and
 * that missing or malformed entries read as none. TemporarySettings redirects the native
 * user-scope QSettings path into a temporary folder for each test.
 */
#include "platform/UserDefaults.h"

#include <gtest/gtest.h>

#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>

using namespace Platform;

namespace {

// Points QSettings at a private folder for the duration of a test.
struct TemporarySettings {
    // Members are built before the constructor body runs, so the folder exists when its path is
    // handed to QSettings, and it is removed when the struct is destroyed.
    QTemporaryDir dir;
    TemporarySettings() {
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, dir.path());
        // Clears whatever the default QSettings already holds, so each test starts empty.
        QSettings().clear();
    }
};

} // namespace

TEST(UserDefaults, StringArraysOfAnyLengthReadBackAsWritten) {
    TemporarySettings settings;
    // Covers the empty list, one path, one empty string and an element holding a comma, which must
    // not split on reading back.
    const QStringList cases[] = {{},
                                 {QStringLiteral("/a/b")},
                                 {QStringLiteral("")},
                                 {QStringLiteral("/a"), QStringLiteral("/b,c")}};
    for (const QStringList& list : cases) {
        UserDefaults::setStringArray(QStringLiteral("neverSuggestPaths"), list);
        EXPECT_EQ(UserDefaults::stringArray(QStringLiteral("neverSuggestPaths")), list);
    }
}

TEST(UserDefaults, MissingOrMalformedValuesAreNone) {
    TemporarySettings settings;
    EXPECT_EQ(UserDefaults::stringArray(QStringLiteral("missing")), std::nullopt);
    // A non-numeric count under "broken/count" must make stringArray("broken") report none.
    QSettings().setValue(QStringLiteral("broken/count"), QStringLiteral("many"));
    EXPECT_EQ(UserDefaults::stringArray(QStringLiteral("broken")), std::nullopt);
    UserDefaults::setString(QStringLiteral("settingsTab"), QStringLiteral("general"));
    EXPECT_EQ(UserDefaults::string(QStringLiteral("settingsTab")), QStringLiteral("general"));
    EXPECT_EQ(UserDefaults::string(QStringLiteral("other")), std::nullopt);
}
