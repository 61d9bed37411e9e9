/*
 * Checks that standardizedPath removes trailing slashes, "." and "..", and that folderDisplayName
 * gives the last component, or "/" for the root. Both must also accept a URL built by
 * fileURLFromPath from bytes that are not UTF-8.
 */
#include "platform/FilePaths.h"

#include <gtest/gtest.h>

using namespace Platform;

TEST(FilePaths, StandardizedPathsAndFolderNames) {
    struct Case {
        QString path;
        QString standardized;
        QString name;
    };
    const Case cases[] = {
        {"/home/tester/Photos", "/home/tester/Photos", "Photos"},
        {"/home/tester/Photos/", "/home/tester/Photos", "Photos"},
        {"/home/./tester/x/../Photos", "/home/tester/Photos", "Photos"},
        {"/", "/", "/"},
        {"/media/..", "/", "/"},
    };
    for (const Case& c : cases) {
        const QUrl url = QUrl::fromLocalFile(c.path);
        EXPECT_EQ(standardizedPath(url), c.standardized) << c.path.toStdString();
        EXPECT_EQ(folderDisplayName(url), c.name) << c.path.toStdString();
    }
    // Bytes that are not UTF-8 survive the round trip through the URL.
    const QUrl odd = fileURLFromPath(QByteArray("/data/caf\xe9/./x"));
    // The expected text is the same bytes decoded from UTF-8, with only "." removed.
    EXPECT_EQ(standardizedPath(odd), QString::fromUtf8("/data/caf\xe9/x"));
    EXPECT_EQ(folderDisplayName(odd), "x");
}
