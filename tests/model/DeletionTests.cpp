/*
 * Drives MainViewModel deletions end to end against a real Trash. Each test builds or scans a tree
 * over files in a temporary folder, collects nodes and calls confirmDeletion. It then waits until
 * deletionProgress is empty again and checks the DeletionReport, the Collector, the tree and the
 * files on disk. The DeletionTest fixture points XDG_DATA_HOME at its own data folder so every
 * move lands in its Trash, and breakTrash makes later moves fail on demand. The cases cover
 * vanished files, failed moves, the NeverSuggestStore, a model released mid-run, double
 * confirmation, items already in the Trash and paths swapped for links after the scan.
 */
#include "core/Scanner.h"
#include "platform/Trash.h"
#include "tests/model/ModelFixture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <algorithm>

using namespace TestTree;
using DiskCore::NodeIndex;

namespace {

// A real Trash in a temporary data folder, and a scanned folder beside it on
// the same file system, so that moves go to that Trash and nowhere else.
class DeletionTest : public ModelTest {
protected:
    // Declared first: members start in declaration order, so scan and trash below call
    // root.filePath on a folder that already exists.
    QTemporaryDir root;
    QString scan = root.filePath("scan");
    QString trash = root.filePath("data/Trash");
    // Points XDG_DATA_HOME at root/data, which places the Trash at the trash path above; inTrash
    // and the last test's check that trash does not exist both depend on this.
    ScopedEnvironment dataHome{"XDG_DATA_HOME", root.filePath("data").toStdString()};

    // Creates the items: a trailing "/" makes a folder.
    void makeItems(std::initializer_list<const char*> relativePaths) {
        for (const char* relative : relativePaths) {
            const QString path = scan + "/" + relative;
            // A relative path ending in "/" keeps its slash after joining, so it takes the folder
            // branch; "sub/x" instead creates sub first and then an empty file x.
            if (path.endsWith('/')) {
                ASSERT_TRUE(QDir().mkpath(path));
            } else {
                // The parent's mkpath result is not checked; if it fails, the open below fails the
                // assertion instead.
                QDir().mkpath(QFileInfo(path).path());
                QFile f(path);
                // Opening for writing creates the file with zero bytes, so the sizes the tests
                // give to build are never written to disk. A fatal assertion here ends only this
                // helper, not the calling test.
                ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            }
        }
    }

    // From now on every move to the Trash fails: its info folder is a file.
    void breakTrash() {
        // Any existing info folder goes first, since a file cannot be created where a folder
        // stands.
        QDir(trash + "/info").removeRecursively();
        // Makes sure the Trash folder exists, so the blocking file can be created even before any
        // move has run.
        QDir().mkpath(trash);
        QFile blocker(trash + "/info");
        ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    }

    // Trashed items are looked up by name under files/, so two trashed items with the same name
    // would not be told apart here.
    bool inTrash(const QString& name) const { return QFileInfo::exists(trash + "/files/" + name); }
    bool inScan(const QString& relative) const { return QFileInfo::exists(scan + "/" + relative); }

    // Empty progress also holds before any run starts. Waiting on this works only because
    // confirmDeletion has set a progress value by the time it returns, as the first test's calls
    // during the run show.
    static bool finished(const MainViewModel& model) {
        return !model.deletionProgress().has_value();
    }
};

// Turns a progress value into "done/total", or "none" when there is none, so a whole sequence
// compares as strings; {1, 3} gives "1/3".
std::string describe(const std::optional<DeletionProgress>& progress) {
    if (!progress)
        return "none";
    return std::to_string(progress->done) + "/" + std::to_string(progress->total);
}

} // namespace

// Collection order is junk, gone, stuck. junk moves first (1/3), and then the slot breaks the
// Trash. gone.bin is already missing (2/3), and stuck.bin fails to move (3/3).
TEST_F(DeletionTest, TrashedMissingAndFailedItems) {
    makeItems({"keep/k", "junk/j1", "junk/j2", "gone.bin", "stuck.bin"});
    auto t = build({dir("keep", {file("k", 100)}), dir("junk", {file("j1", 400), file("j2", 500)}),
                    file("gone.bin", 200), file("stuck.bin", 300)},
                   scan.toStdString());
    const NodeIndex keep = t["keep"], junk = t["junk"], gone = t["gone.bin"],
                    stuck = t["stuck.bin"];
    const auto model = modelOf(t);
    for (const NodeIndex node : {junk, gone, stuck})
        model->collect(node);
    ASSERT_TRUE(QFile::remove(scan + "/gone.bin")); // vanished after the scan

    std::vector<std::string> progress;
    QObject::connect(model.get(), &MainViewModel::deletionProgressChanged, [&] {
        progress.push_back(describe(model->deletionProgress()));
        // Runs inside the progress notification, so the Trash breaks between junk's move and
        // stuck.bin's; gone.bin needs no move at all.
        if (model->deletionProgress() == DeletionProgress{1, 3})
            breakTrash(); // after the first move, before the third
    });
    SignalLog log(*model);
    model->requestDeletion();
    // Starts the run and closes the confirmation that requestDeletion opened.
    model->confirmDeletion();
    EXPECT_FALSE(model->showDeleteConfirmation());

    // While the moves run, collecting does nothing and says nothing.
    model->collect(keep);
    model->collectAll({keep});
    // The Collector still holds exactly the three items from before the run, in collection order.
    EXPECT_EQ(model->collector().items(), (std::vector<NodeIndex>{junk, gone, stuck}));
    EXPECT_EQ(model->notice(), std::nullopt);

    ASSERT_TRUE(waitFor([&] { return finished(*model); }));
    // One value per step, from 0/total up to the total, then none once the run clears its
    // progress.
    EXPECT_EQ(progress, (std::vector<std::string>{"0/3", "1/3", "2/3", "3/3", "none"}));
    // The report comes after the last progress value; the chart refreshed once.
    ASSERT_GE(log.names.size(), 3u);
    EXPECT_EQ(std::vector<std::string>(log.names.end() - 3, log.names.end()),
              (std::vector<std::string>{"revision", "deletionProgress", "deletionReport"}));
    // The chart refresh happens once for the whole run, not once per item.
    EXPECT_EQ(std::count(log.names.begin(), log.names.end(), "revision"), 1);
    // The two moved items leave the Collector in one change.
    EXPECT_EQ(std::count(log.names.begin(), log.names.end(), "collector"), 1);

    ASSERT_TRUE(model->deletionReport().has_value());
    const DeletionReport& report = *model->deletionReport();
    EXPECT_EQ(report.trashed, 1);
    EXPECT_EQ(report.alreadyMissing, 1);
    // Only junk counts, 400 + 500 = 900; neither the vanished gone.bin's 200 nor the failed
    // stuck.bin's 300 is freed.
    EXPECT_EQ(report.freed, 900u);
    ASSERT_EQ(report.failures.size(), 1u);
    // The failure carries the item's full path on disk.
    EXPECT_EQ(report.failures[0].path, scan + "/stuck.bin");
    EXPECT_FALSE(report.failures[0].message.isEmpty());
    EXPECT_EQ(report.autoExcluded, 0);

    // Only the failed item stays collected; trashed and already-missing items leave both the
    // Collector and the tree.
    EXPECT_EQ(model->collector().items(), std::vector<NodeIndex>{stuck});
    EXPECT_FALSE(model->tree().isAlive(junk));
    EXPECT_FALSE(model->tree().isAlive(gone));
    // The root now holds keep's 100 plus stuck.bin's 300 = 400 bytes, in three items: keep, k and
    // stuck.bin.
    EXPECT_EQ(model->tree().size(0), 400u);
    EXPECT_EQ(model->tree().itemCount(0), 3);
    // Children come largest first: stuck.bin (300) before keep (100).
    EXPECT_EQ(model->children(), (std::vector<NodeIndex>{stuck, keep}));
    EXPECT_TRUE(inTrash("junk"));
    EXPECT_TRUE(inScan("stuck.bin"));
    EXPECT_TRUE(inScan("keep/k"));
}

TEST_F(DeletionTest, FocusAndSelectionInsideAMovedFolderMoveToWhatSurvives) {
    makeItems({"a/junk/sub/s", "a/other"});
    auto t = build({dir("a", {dir("junk", {dir("sub", {file("s", 10)})}), file("other", 5)})},
                   scan.toStdString());
    const NodeIndex a = t["a"], junk = t["a/junk"], sub = t["a/junk/sub"], s = t["a/junk/sub/s"];
    const auto model = modelOf(t);
    model->navigate(sub);
    model->select(s);
    model->collect(junk);
    const std::int64_t revision = model->revision();
    // confirmDeletion works without a prior requestDeletion.
    model->confirmDeletion();
    ASSERT_TRUE(waitFor([&] { return finished(*model); }));
    // Focus was sub, inside the trashed junk; it falls back to a, the nearest ancestor still
    // alive, and the selection of s inside junk is cleared.
    EXPECT_EQ(model->focus(), a);
    EXPECT_EQ(model->selection(), std::nullopt);
    // Focus, selection and chart change in a single refresh, so the revision rises by exactly one.
    EXPECT_EQ(model->revision(), revision + 1);
    EXPECT_EQ(model->slice().focus, a);
    EXPECT_TRUE(model->collector().isEmpty());
    EXPECT_EQ(model->deletionReport()->trashed, 1);
}

TEST_F(DeletionTest, FailuresInsideAMarkedFolderJoinTheNeverSuggestListOnce) {
    makeItems({"cache/f1", "cache/f2", "loose"});
    auto t = build({dir("cache", {file("f1", 10), file("f2", 20)}), file("loose", 5)},
                   scan.toStdString());
    const NodeIndex cache = t["cache"], f1 = t["cache/f1"], f2 = t["cache/f2"], loose = t["loose"];
    const auto model = modelOf(t);
    // Marks cache as safe, so move failures under it feed the NeverSuggestStore.
    model->setSafeSet(marksOn(*model, {cache}));
    for (const NodeIndex node : {f1, loose, f2})
        model->collect(node);
    // Every move fails from here on, before the run starts.
    breakTrash();
    model->confirmDeletion();
    ASSERT_TRUE(waitFor([&] { return finished(*model); }));

    const DeletionReport& report = *model->deletionReport();
    EXPECT_EQ(report.failures.size(), 3u);
    EXPECT_EQ(report.trashed + report.alreadyMissing, 0);
    // Three failures, but only f1, the first one under the marked cache, is added to the list. f2
    // under the same mark is not added again, and loose lies outside any mark.
    EXPECT_EQ(report.autoExcluded, 1);
    EXPECT_EQ(NeverSuggestStore::shared().paths(), QStringList{scan + "/cache/f1"});
    // Adding f1 to the list drops the mark on cache, and the hatching empties with it.
    EXPECT_TRUE(model->safeSet().isEmpty());
    EXPECT_TRUE(model->hatchedKeys().empty());
    // Failed items stay collected, in their original order.
    EXPECT_EQ(model->collector().items(), (std::vector<NodeIndex>{f1, loose, f2}));
    EXPECT_TRUE(inScan("cache/f1") && inScan("cache/f2") && inScan("loose"));
}

TEST_F(DeletionTest, ARunningDeletionKeepsItsModelUntilTheReport) {
    makeItems({"old/x"});
    auto t = build({dir("old", {file("x", 10)})}, scan.toStdString());
    const NodeIndex old = t["old"];
    auto model = modelOf(t);
    model->collect(old);
    std::optional<DeletionReport> seen;
    QObject::connect(model.get(), &MainViewModel::deletionReportChanged,
                     [&, raw = model.get()] { seen = raw->deletionReport(); });
    model->confirmDeletion();
    // runningDeletions is a count across all models, not just this one.
    EXPECT_EQ(MainViewModel::runningDeletions(), 1); // the application waits for it at its end
    const std::weak_ptr<MainViewModel> weak = model;
    model.reset(); // every view lets go while the move runs
    // The run holds its own strong reference, so the model outlives every outside owner until the
    // report is written.
    EXPECT_FALSE(weak.expired());
    // Expiry comes only after the run ends; by then the report slot has fired and the running
    // count is back to zero.
    ASSERT_TRUE(waitFor([&] { return weak.expired(); }));
    EXPECT_EQ(MainViewModel::runningDeletions(), 0);
    ASSERT_TRUE(seen.has_value());
    EXPECT_EQ(seen->trashed, 1);
    EXPECT_TRUE(inTrash("old"));
}

TEST_F(DeletionTest, ConfirmingTwiceStartsOneRun) {
    makeItems({"a", "b"});
    auto t = build({file("a", 1), file("b", 2)}, scan.toStdString());
    const auto model = modelOf(t);
    model->collect(t["a"]);
    model->collect(t["b"]);
    std::vector<std::string> progress;
    QObject::connect(model.get(), &MainViewModel::deletionProgressChanged,
                     [&] { progress.push_back(describe(model->deletionProgress())); });
    model->confirmDeletion();
    // A second confirmation while the first run is active starts nothing: the progress shows a
    // single 0/2 to none sequence.
    model->confirmDeletion();
    ASSERT_TRUE(waitFor([&] { return finished(*model); }));
    EXPECT_EQ(progress, (std::vector<std::string>{"0/2", "1/2", "2/2", "none"}));
    EXPECT_EQ(model->deletionReport()->trashed, 2);
}

TEST_F(DeletionTest, ItemsAlreadyInTheTrashFailWithTheirReason) {
    makeItems({"old"});
    // Moves old into the Trash directly, creating files/old and its info/old.trashinfo entry;
    // Trash::move takes the path in file-system encoding.
    ASSERT_EQ(Platform::Trash::move(QFile::encodeName(scan + "/old")).kind,
              Platform::Trash::Outcome::Kind::trashed);
    // A scan of the data folder shows the Trash like any other folder.
    auto t = build(
        {dir("Trash", {dir("files", {file("old", 10)}), dir("info", {file("old.trashinfo", 1)})})},
        root.filePath("data").toStdString());
    // This tree's root is the data folder, so Trash/info and Trash/files/old are paths inside the
    // Trash itself.
    const auto model = modelOf(t);
    model->collect(t["Trash/info"]);
    model->collect(t["Trash/files/old"]);
    model->confirmDeletion();
    ASSERT_TRUE(waitFor([&] { return finished(*model); }));

    const DeletionReport& report = *model->deletionReport();
    EXPECT_EQ(report.trashed + report.alreadyMissing, 0);
    // Failures keep collection order, info first and then files/old, each message naming the item.
    ASSERT_EQ(report.failures.size(), 2u);
    EXPECT_EQ(report.failures[0].path, trash + "/info");
    EXPECT_EQ(report.failures[0].message, "“info” is already in the Trash.");
    EXPECT_EQ(report.failures[1].path, trash + "/files/old");
    EXPECT_EQ(report.failures[1].message, "“old” is already in the Trash.");
    EXPECT_TRUE(inTrash("old"));
    EXPECT_TRUE(QFileInfo::exists(trash + "/info/old.trashinfo"));
    // files still holds only the original old, so no second entry was made for it.
    EXPECT_EQ(QDir(trash + "/files").entryList(QDir::NoDotAndDotDot | QDir::AllEntries),
              QStringList{"old"});
}

// The scan saw P/y.bin; before the move P becomes a link to a folder that holds
// a file of the same name (mv P P.orig; ln -s elsewhere P).
TEST_F(DeletionTest, AFolderSwappedForALinkAfterTheScanFailsAndKeepsTheItem) {
    makeItems({"P/y.bin", "other.bin"});
    const QString elsewhere = root.filePath("elsewhere");
    ASSERT_TRUE(QDir().mkpath(elsewhere));
    QFile unseen(elsewhere + "/y.bin");
    ASSERT_TRUE(unseen.open(QIODevice::WriteOnly) && unseen.write("never seen") == 10);
    unseen.close();

    // Scans the real folder with Scanner instead of build, so node names and paths match the disk
    // exactly.
    const auto model =
        MainViewModel::make(DiskCore::Scanner().scan(scan.toStdString()),
                            Platform::ScanTarget{QUrl::fromLocalFile(scan), "scan", {}});
    // Walks from the root one name at a time; on a missing name it records a failure and stays at
    // the current node rather than yield an invalid index.
    const auto nodeAt = [&](const QString& relative) {
        NodeIndex node = DiskCore::FileTree::root;
        for (const QString& name : relative.split('/')) {
            const std::vector<NodeIndex> children = model->tree().children(node);
            const auto found = std::find_if(children.begin(), children.end(), [&](NodeIndex c) {
                return model->tree().name(c) == name.toStdString();
            });
            EXPECT_NE(found, children.end()) << name.toStdString();
            node = found == children.end() ? node : *found;
        }
        return node;
    };
    const NodeIndex y = nodeAt("P/y.bin"), other = nodeAt("other.bin");
    model->collect(y);
    model->collect(other);
    ASSERT_EQ(model->collector().items(), (std::vector<NodeIndex>{y, other}));

    // After the scan and collection, P moves aside and a link named P now points at elsewhere,
    // which holds a different y.bin.
    ASSERT_TRUE(QDir().rename(scan + "/P", scan + "/P.orig"));
    ASSERT_TRUE(QFile::link(elsewhere, scan + "/P"));
    model->confirmDeletion();
    ASSERT_TRUE(waitFor([&] { return finished(*model); }));

    const DeletionReport& report = *model->deletionReport();
    // other.bin, with no link on its path, still moves; only y.bin fails.
    EXPECT_EQ(report.trashed, 1);
    EXPECT_EQ(report.alreadyMissing, 0);
    ASSERT_EQ(report.failures.size(), 1u);
    // The reported path starts from the canonical form of the scanned folder, which resolves any
    // links in the temporary folder's own path.
    EXPECT_EQ(report.failures[0].path, QFileInfo(scan).canonicalFilePath() + "/P/y.bin");
    EXPECT_EQ(report.failures[0].message,
              "A folder on its path was replaced by a link after the scan.");
    EXPECT_EQ(model->collector().items(), std::vector<NodeIndex>{y});
    EXPECT_TRUE(model->tree().isAlive(y));
    EXPECT_FALSE(model->tree().isAlive(other));
    EXPECT_TRUE(inTrash("other.bin"));
    EXPECT_FALSE(inTrash("y.bin"));
    // No info entry is left behind for the failed item.
    EXPECT_FALSE(QFileInfo::exists(trash + "/info/y.bin.trashinfo"));
    EXPECT_TRUE(QFileInfo::exists(elsewhere + "/y.bin"));
    // Neither the file behind the link nor the original under P.orig moved.
    EXPECT_TRUE(inScan("P.orig/y.bin"));
}

// The scan saw scan/passwd and scan/sub/x; before the move the scanned folder
// itself is renamed and a link to another folder with the same names takes its
// place (mv scan scan.orig; ln -s elsewhere scan). Nothing may move.
TEST_F(DeletionTest, AScannedFolderReplacedAfterTheScanMovesNothing) {
    makeItems({"passwd", "sub/x"});
    const QString elsewhere = root.filePath("elsewhere");
    // elsewhere gets files with the same relative names, so only the folder's identity, not its
    // contents, can tell the two apart.
    for (const QString& relative : {QStringLiteral("passwd"), QStringLiteral("sub/x")}) {
        ASSERT_TRUE(QDir().mkpath(QFileInfo(elsewhere + "/" + relative).path()));
        QFile unseen(elsewhere + "/" + relative);
        ASSERT_TRUE(unseen.open(QIODevice::WriteOnly) && unseen.write("never seen") == 10);
    }

    const auto model =
        MainViewModel::make(DiskCore::Scanner().scan(scan.toStdString()),
                            Platform::ScanTarget{QUrl::fromLocalFile(scan), "scan", {}});
    const auto childNamed = [&](NodeIndex parent, const std::string& name) {
        const std::vector<NodeIndex> children = model->tree().children(parent);
        const auto found = std::find_if(children.begin(), children.end(),
                                        [&](NodeIndex c) { return model->tree().name(c) == name; });
        EXPECT_NE(found, children.end()) << name;
        return found == children.end() ? parent : *found;
    };
    const NodeIndex passwd = childNamed(DiskCore::FileTree::root, "passwd");
    const NodeIndex x = childNamed(childNamed(DiskCore::FileTree::root, "sub"), "x");
    model->collect(passwd);
    model->collect(x);
    // Taken before the swap, while scan still resolves to the real folder; afterwards its
    // canonical path would lead through the link to elsewhere.
    const QString scanned = QFileInfo(scan).canonicalFilePath();

    ASSERT_TRUE(QDir().rename(scan, scan + ".orig"));
    ASSERT_TRUE(QFile::link(elsewhere, scan));
    model->confirmDeletion();
    ASSERT_TRUE(waitFor([&] { return finished(*model); }));

    const DeletionReport& report = *model->deletionReport();
    // Both items fail, and neither counts as missing, even though the same names exist behind the
    // link.
    EXPECT_EQ(report.trashed, 0);
    EXPECT_EQ(report.alreadyMissing, 0);
    ASSERT_EQ(report.failures.size(), 2u);
    for (const auto& failure : report.failures) {
        EXPECT_EQ(failure.message, QStringLiteral("The scanned folder “%1” was replaced after "
                                                  "the scan.")
                                       .arg(scanned));
    }
    EXPECT_TRUE(QFileInfo::exists(elsewhere + "/passwd"));
    EXPECT_TRUE(QFileInfo::exists(elsewhere + "/sub/x"));
    EXPECT_TRUE(QFileInfo::exists(scan + ".orig/passwd"));
    EXPECT_TRUE(QFileInfo::exists(scan + ".orig/sub/x"));
    // The Trash folder was never created, so no move reached the Trash.
    EXPECT_FALSE(QFileInfo::exists(trash));
    // Both items stay collected in their original order.
    EXPECT_EQ(model->collector().items(), (std::vector<NodeIndex>{passwd, x}));
}
