/*
 * Tests for NeverSuggestStore, each run against scratch defaults from TemporaryDefaults. A test
 * seeds the stored list under defaultsKey, builds a store that loads it, then calls add, remove or
 * save. It then compares three things: the store's paths, the pathsChanged notices counted by
 * StoreWith, and what the defaults hold afterwards. Together the cases pin the store's rules: an
 * added path drops stored entries inside it and sorts the list with numbers by value and letters
 * regardless of case; a path already covered changes nothing; remove takes exact matches only;
 * observers hear before the write; and malformed stored data loads as empty.
 */
#include "model/NeverSuggestStore.h"

#include "platform/UserDefaults.h"
#include "tests/model/QtPrinters.h"
#include "tests/model/TemporaryDefaults.h"

#include <gtest/gtest.h>

#include <QLocale>

#include <memory>

namespace {

// Reads the defaults directly rather than the store's list, so a check can tell what the store
// holds apart from what it actually wrote.
std::optional<QStringList> stored() {
    return Platform::UserDefaults::stringArray(NeverSuggestStore::defaultsKey);
}

// A store loaded from defaults that hold the given list, counting its notices.
struct StoreWith {
    // Declared first so the scratch defaults exist before the constructor writes to them and,
    // since members are destroyed in reverse order, outlive the store.
    TemporaryDefaults defaults;
    std::unique_ptr<NeverSuggestStore> owned;
    int notified = 0;
    QStringList lastNotified;

    // The list is written before the store is made, so its constructor loads it; the connection
    // comes after, so nothing sent while constructing is counted.
    explicit StoreWith(const QStringList& initial) {
        Platform::UserDefaults::setStringArray(NeverSuggestStore::defaultsKey, initial);
        owned = std::make_unique<NeverSuggestStore>();
        // The lambda captures this, so a StoreWith must stay where it was built for as long as the
        // store can emit.
        QObject::connect(owned.get(), &NeverSuggestStore::pathsChanged,
                         [this](const QStringList& p) {
                             ++notified;
                             lastNotified = p;
                         });
    }
    NeverSuggestStore& store() { return *owned; }
};

} // namespace

// '/a' covers '/a/b', but '/a/bc' is not inside '/a/b', so coverage follows whole path components.
// 'v9' before 'v10' shows numbers compare by value, and 'a' before 'B' before 'C' shows letters
// compare regardless of case.
TEST(NeverSuggestStore, AddDropsEntriesInsideAndSorts) {
    const struct {
        QStringList initial;
        QString added;
        QStringList result;
    } cases[] = {
        {{}, "/a/b", {"/a/b"}},
        {{"/a/b", "/c"}, "/a", {"/a", "/c"}},
        {{"/a/b"}, "/a/bc", {"/a/b", "/a/bc"}},
        {{"/x/v10"}, "/x/v9", {"/x/v9", "/x/v10"}},
        {{"/x/B"}, "/x/a", {"/x/a", "/x/B"}},
        {{"/x/a", "/x/C"}, "/x/b", {"/x/a", "/x/b", "/x/C"}},
        // Loaded as stored; the first change sorts all but drops only what the new path covers.
        {{"/z", "/a/b", "/z", "/a/b/c", "/m/n"}, "/a", {"/a", "/m/n", "/z", "/z"}},
    };
    for (const auto& c : cases) {
        StoreWith s(c.initial);
        // Right after loading, the list is exactly as stored, unsorted and with duplicates, until
        // the first change.
        EXPECT_EQ(s.store().paths(), c.initial);
        s.store().add(c.added);
        EXPECT_EQ(s.store().paths(), c.result) << c.added.toStdString();
        // One add gives exactly one notice, carrying the same list that ends up in the store and
        // in the defaults.
        EXPECT_EQ(s.notified, 1);
        EXPECT_EQ(s.lastNotified, c.result);
        EXPECT_EQ(stored(), c.result);
    }
}

// Both the equal path and a deeper one count as covered by '/a/b'.
TEST(NeverSuggestStore, AddOfACoveredPathChangesWritesAndNotifiesNothing) {
    for (const QString& covered : {QStringLiteral("/a/b"), QStringLiteral("/a/b/c")}) {
        StoreWith s({"/a/b"});
        // Another process changed the defaults meanwhile; an unchanged list is not rewritten.
        Platform::UserDefaults::setStringArray(NeverSuggestStore::defaultsKey, {"/elsewhere"});
        s.store().add(covered);
        EXPECT_EQ(s.store().paths(), QStringList{"/a/b"});
        EXPECT_EQ(s.notified, 0);
        // The defaults still hold what the other writer put there, which shows add wrote nothing.
        EXPECT_EQ(stored(), QStringList{"/elsewhere"});
    }
}

TEST(NeverSuggestStore, RemoveTakesOnlyEqualEntriesAndAlwaysSaves) {
    StoreWith s({"/a/b", "/a", "/c", "/a"});
    // Both copies of '/a' go while '/a/b' inside it stays, since remove matches equal strings
    // only.
    s.store().remove("/a");
    EXPECT_EQ(s.store().paths(), (QStringList{"/a/b", "/c"}));
    EXPECT_EQ(stored(), (QStringList{"/a/b", "/c"}));
    // Removing an absent path still saves and notifies, so the notice count reaches two.
    s.store().remove("/not/there");
    EXPECT_EQ(s.notified, 2);
    EXPECT_EQ(s.store().paths(), (QStringList{"/a/b", "/c"}));
}

TEST(NeverSuggestStore, ObserversHearBeforeTheDefaultsAreWritten) {
    StoreWith s({"/old"});
    std::optional<QStringList> storedWhenNotified;
    QObject::connect(&s.store(), &NeverSuggestStore::pathsChanged,
                     [&] { storedWhenNotified = stored(); });
    s.store().save({"/new"});
    // The handler saw the old stored list, so the notice is sent before the defaults are written.
    EXPECT_EQ(storedWhenNotified, QStringList{"/old"});
    EXPECT_EQ(stored(), QStringList{"/new"});
}

TEST(NeverSuggestStore, MissingOrMalformedDefaultsLoadAsEmpty) {
    TemporaryDefaults defaults;
    EXPECT_TRUE(NeverSuggestStore().paths().isEmpty());
    // Writes a non-numeric array size beneath the key; the store must load that as an empty list.
    QSettings().setValue(NeverSuggestStore::defaultsKey + "/count", "lots");
    EXPECT_TRUE(NeverSuggestStore().paths().isEmpty());
}

TEST(NeverSuggestStore, NumbersSortByValueAlsoInTheCLocale) {
    const QLocale saved;
    // The C locale is in force only for the add and is restored before the assertion, so it cannot
    // reach later tests.
    QLocale::setDefault(QLocale::c());
    StoreWith s({"/x/Item10"});
    s.store().add("/x/item9");
    QLocale::setDefault(saved);
    EXPECT_EQ(s.store().paths(), (QStringList{"/x/item9", "/x/Item10"}));
}
