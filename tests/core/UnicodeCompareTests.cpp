#include "core/UnicodeCompare.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace DiskCore;

namespace {

const std::string composedE = "\u00e9";    // é as one code point
const std::string decomposedE = "e\u0301"; // e + combining acute

} // namespace

TEST(UnicodeCompare, EqualityIsCaseSensitiveUnderCanonicalEquivalence) {
    struct Row {
        std::string a, b;
        bool equal;
    };
    const std::vector<Row> rows = {
        {"/Users/ann", "/Users/ann", true},
        {"/Users/Ann", "/Users/ann", false},
        {"/Users/Jos" + composedE, "/Users/Jos" + decomposedE, true},
        {"/Users/Jos" + composedE, "/Users/Jose", false},
        {"\u00c5", "A\u030a", true},              // Å precomposed and decomposed
        {"\u212b", "\u00c5", true},               // the Ångström sign is a singleton
        {"a\u0301\u0323", "a\u0323\u0301", true}, // combining marks in canonical order
        {"\u00c9", composedE, false},             // É is not é
        {"ﬁ", "fi", false},                       // compatibility only, not canonical
        {"a\xff", "a\xef\xbf\xbd", true},         // ill-formed bytes repaired first
    };
    for (const Row& row : rows) {
        EXPECT_EQ(canonicallyEqual(row.a, row.b), row.equal) << row.a << " vs " << row.b;
        EXPECT_EQ(compareCanonically(row.a, row.b) == 0, row.equal) << row.a << " vs " << row.b;
    }
}

TEST(UnicodeCompare, OrdersByScalarValuesAfterNormalisation) {
    struct Row {
        std::string a, b;
        int order;
    };
    const std::vector<Row> rows = {
        {"/a", "/b", -1},
        {"Z", "a", -1},               // case-sensitive: uppercase first
        {"/a", "/a/b", -1},           // a prefix comes first
        {composedE, "f", 1},          // U+00E9 after U+0066
        {decomposedE, "f", 1},        // compared as é, not as e
        {"\uff5e", "\U0001F600", -1}, // scalar order, not UTF-16 order
        {decomposedE + "x", composedE + "x", 0},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(compareCanonically(row.a, row.b), row.order) << row.a << " vs " << row.b;
        EXPECT_EQ(compareCanonically(row.b, row.a), -row.order) << row.b << " vs " << row.a;
    }
}

TEST(UnicodeCompare, CanonicalFormIsComposed) {
    EXPECT_EQ(canonicalForm("/plain/ascii"), "/plain/ascii");
    EXPECT_EQ(canonicalForm("/Users/Jos" + decomposedE), "/Users/Jos" + composedE);
    EXPECT_EQ(canonicalForm("/Users/Jos" + composedE), "/Users/Jos" + composedE);
    EXPECT_EQ(canonicalForm("x\xc3"), "x\xef\xbf\xbd");
    EXPECT_EQ(canonicalForm(""), "");
}

TEST(UnicodeCompare, PathInsideFolderNeedsTheSlash) {
    struct Row {
        std::string path, folder;
        bool inside;
    };
    const std::vector<Row> rows = {
        {"/usr/bin", "/usr", true},
        {"/usr", "/usr", false},
        {"/usrdata", "/usr", false},
        {"/usr/", "/usr", true},
        {"/a/b", "/a/", false}, // the "/" is always expected after the folder
        {"/a//b", "/a/", true},
        {"/anything", "", true},
        {"/Users/Jos" + decomposedE + "/x", "/Users/Jos" + composedE, true},
        {"/Users/Jos" + composedE + "/x", "/Users/Jos" + decomposedE, true},
        {"/Users/Jos" + composedE + "/x", "/Users/Jose", false},
        // A combining mark after the folder's last letter changes that letter.
        {"/Users/Jose\u0301/x", "/Users/Jose", false},
        {"/ro/e\u0301x", "/ro", true},
    };
    for (const Row& row : rows)
        EXPECT_EQ(isPathInside(row.path, row.folder), row.inside)
            << row.path << " in " << row.folder;
}
