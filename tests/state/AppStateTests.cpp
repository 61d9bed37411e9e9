/*
 * Tests AppState's scan lifecycle against a scan function the test controls. Each startScan call
 * is recorded by `scans` and held until the test calls finish with progress reports and a tree or
 * a throwing result. After each step the test checks the state's screen, target, progress, main
 * model, alert and recent map. Cases cover a running scan being replaced or cancelled, where stale
 * results and failures must change nothing, plus failure alerts, the three-entry recent map keyed
 * by standardized path, the folder panel's AI choice and isInside's path comparison. Two tests use
 * the real scanner on a temporary directory instead.
 */
#include "tests/state/AppStateFixture.h"

#include "core/ScanError.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cerrno>
#include <stdexcept>

using Screen = AppState::Screen;
using DiskCore::ScanProgress;
using Platform::ScanTarget;

namespace {

// Builds a progress report whose byte count is derived from the file count at 100 bytes per file,
// so report(7, "/b") carries 700 bytes; the tests below check only files and currentPath.
ScanProgress report(std::int64_t files, std::string path) {
    ScanProgress progress;
    progress.files = files;
    progress.directories = 1;
    progress.bytes = static_cast<std::uint64_t>(files) * 100;
    progress.currentPath = std::move(path);
    progress.elapsed = 0.5;
    return progress;
}

// True only when every field is at its zero value, which is how progress reads right after
// startScan and while a replaced scan's reports are being dropped.
bool isZero(const ScanProgress& p) {
    return p.files == 0 && p.directories == 0 && p.bytes == 0 && p.currentPath.empty() &&
           p.elapsed == 0;
}

// Collects the keys in the order the map iterates them, which the expectations below compare
// against directly.
QStringList keys(const AppState::RecentScans& recent) {
    QStringList result;
    for (const auto& [key, model] : recent)
        result << key;
    return result;
}

// Uses each model's target path as written in its URL, not standardized, so raw paths such as
// "/scans/x/../b" appear as given.
QStringList paths(const std::vector<std::shared_ptr<MainViewModel>>& models) {
    QStringList result;
    for (const auto& model : models)
        result << model->target().url.path();
    return result;
}

} // namespace

// Starting, progress and results.

TEST_F(AppStateTest, AScanIsStartedForItsTargetAndItsProgressIsShown) {
    struct Case {
        const char* label;
        ScanTarget target;
        std::string path; // what the scanner receives: the URL's path as it stands
    };
    // The folder path keeps its "." and ".." components and its spaces, so the test proves the
    // scanner receives the URL's path unchanged, while the recent key is the standardized form.
    const Case cases[] = {
        {"folder", folder("/data/./My Folder/../Ph otos"), "/data/./My Folder/../Ph otos"},
        {"volume", volumeTarget("/media/usb", "Stick"), "/media/usb"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // Calls accumulate across cases, so this case's scan is at the count taken before starting
        // it.
        const std::size_t index = scans.callCount();
        ChangeCounter changes(*state);
        state->startScan(c.target, false);
        // startScan announces its changes in exactly this order, target first and screen last,
        // before the scan has run.
        EXPECT_EQ(changes.names,
                  (std::vector<std::string>{"target", "progress", "main", "screen"}));
        EXPECT_EQ(state->screen(), Screen::scanning);
        EXPECT_EQ(state->target(), c.target);
        // main is cleared as soon as a scan starts, even though the previous case left a result.
        EXPECT_EQ(state->main(), nullptr);
        EXPECT_TRUE(isZero(state->progress()));

        // The scan runs on another thread, so the test waits for the call to be recorded before
        // reading its arguments.
        ASSERT_TRUE(scans.waitForCalls(index + 1));
        const ScanStandIn::Call call = scans.call(index);
        EXPECT_EQ(call.path, c.path);
        EXPECT_EQ(call.options.hiddenSpaceName, "Hidden & System");
        EXPECT_EQ(call.options.rootDisplayName, c.target.name.toStdString());
        EXPECT_EQ(call.options.volumeUsedBytes, c.target.volumeUsed);
        EXPECT_FALSE(call.options.crossMountPoints);

        std::vector<std::int64_t> shown;
        // The local QObject scopes the connection to this iteration; Qt disconnects it when
        // context is destroyed at the end of the loop body.
        QObject context;
        QObject::connect(state.get(), &AppState::progressChanged, &context,
                         [&] { shown.push_back(state->progress().files); });
        // Each delivered report produces one progressChanged emission, giving file counts 3 then
        // 7; the last report's path is still shown after the scan ends.
        scans.finish(index, treeEnding(c.path, {report(3, "/a"), report(7, "/b")}));
        ASSERT_TRUE(waitForScansToEnd());
        EXPECT_EQ(shown, (std::vector<std::int64_t>{3, 7}));
        EXPECT_EQ(state->progress().currentPath, "/b");
        EXPECT_EQ(state->screen(), Screen::main);
        ASSERT_NE(state->main(), nullptr);
        EXPECT_EQ(state->main()->target(), c.target);
        EXPECT_EQ(state->main()->sidebarTab(), SidebarTab::contents);
        // The result is stored under the standardized path of the target URL, and it is the same
        // object that main returns.
        EXPECT_EQ(state->recent().at(AppState::standardizedPath(c.target.url)), state->main());
    }
}

TEST_F(AppStateTest, ARealScanOfAFolderShowsItsTree) {
    useRealScanner();
    QTemporaryDir dir;
    // Writes a 10000-byte file two levels down, so the tree's total size must be at least that.
    ASSERT_TRUE(QDir(dir.path()).mkpath("Photos/2024"));
    QFile file(dir.filePath("Photos/2024/a.jpg"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QByteArray(10000, 'x'));
    file.close();

    const ScanTarget target = folder(dir.path());
    state->startScan(target, false);
    ASSERT_TRUE(waitFor([&] { return state->screen() != Screen::scanning; }));
    ASSERT_EQ(state->screen(), Screen::main) << state->alert()->message.toStdString();
    const DiskCore::FileTree& tree = state->main()->tree();
    EXPECT_EQ(tree.name(DiskCore::FileTree::root), target.name.toStdString());
    EXPECT_GE(tree.totalSize(), 10000u);
    EXPECT_FALSE(tree.hiddenSpaceNode().has_value()); // a folder has no hidden space
    // The only recent key equals dir.path() as given.
    EXPECT_EQ(keys(state->recent()), QStringList{dir.path()});
}

TEST_F(AppStateTest, ASecondScanCancelsTheFirstAndNothingOfTheFirstLands) {
    scans.ignoreStop(true); // the first result is already on its way when it is replaced
    state->startScan(folder("/first"), false);
    ASSERT_TRUE(scans.waitForCalls(1));
    state->startScan(folder("/second"), false);
    ASSERT_TRUE(scans.waitForCalls(2));
    // Starting the second scan requests a stop on the first call's token but not on the new one.
    EXPECT_TRUE(scans.call(0).stop.stop_requested());
    EXPECT_FALSE(scans.call(1).stop.stop_requested());

    ChangeCounter changes(*state);
    // The first scan still delivers a report and a tree, yet no change is announced and nothing
    // reaches progress, main or recent; waiting until one scan runs ensures its delivery was
    // handled.
    scans.finish(0, treeEnding("/first", {report(5, "/first/x")}));
    ASSERT_TRUE(waitFor([&] { return state->runningScans() == 1; }));
    EXPECT_TRUE(changes.names.empty());
    EXPECT_EQ(state->screen(), Screen::scanning);
    EXPECT_TRUE(isZero(state->progress()));
    EXPECT_EQ(state->main(), nullptr);
    EXPECT_TRUE(state->recent().empty());

    scans.finish(1, treeEnding("/second"));
    ASSERT_TRUE(waitForScansToEnd());
    EXPECT_EQ(state->screen(), Screen::main);
    EXPECT_EQ(state->main()->target(), folder("/second"));
    EXPECT_EQ(keys(state->recent()), QStringList{"/second"});
}

TEST_F(AppStateTest, CancelShowsTheStartScreenAndIgnoresWhatTheScanStillDelivers) {
    const ScanTarget target = folder("/data");
    struct Case {
        const char* label;
        bool ignoreStop; // delivers a tree after all; else it ends cancelled
    };
    // Covers both ways a cancelled scan can end: it either ignores the stop and delivers a tree
    // later, or it ends cancelled by itself.
    for (const Case c : {Case{"late result", true}, Case{"cancellation", false}}) {
        SCOPED_TRACE(c.label);
        scans.ignoreStop(c.ignoreStop);
        const std::size_t index = scans.callCount();
        state->startScan(target, false);
        ASSERT_TRUE(scans.waitForCalls(index + 1));
        const std::int64_t id = state->scanID();

        state->cancelScan();
        // cancelScan bumps scanID by exactly one, and everything the old scan delivers afterwards
        // must change nothing.
        EXPECT_EQ(state->scanID(), id + 1);
        EXPECT_EQ(state->screen(), Screen::picker);
        EXPECT_TRUE(scans.call(index).stop.stop_requested());
        EXPECT_EQ(state->target(), target); // left as it was

        ChangeCounter changes(*state);
        if (c.ignoreStop)
            scans.finish(index, treeEnding("/data", {report(2, "/data/a")}));
        ASSERT_TRUE(waitForScansToEnd());
        EXPECT_TRUE(changes.names.empty());
        // A cancellation raises no alert, unlike a failure.
        EXPECT_FALSE(state->alert().has_value());
        EXPECT_EQ(state->main(), nullptr);
        EXPECT_TRUE(state->recent().empty());
    }
}

TEST_F(AppStateTest, DestroyingTheStateStopsItsScan) {
    state->startScan(folder("/data"), false);
    ASSERT_TRUE(scans.waitForCalls(1));
    // The token is copied out before the state goes, so stop_requested can still be read after the
    // state is destroyed.
    const std::stop_token stop = scans.call(0).stop;
    state.reset(); // returns only once the worker has ended
    EXPECT_TRUE(stop.stop_requested());
}

// Failures.

TEST_F(AppStateTest, AFailedScanRaisesCouldntScanWithTheScannersText) {
    useRealScanner();
    QTemporaryDir dir;
    const QString filePath = dir.filePath("notes.txt");
    QFile file(filePath);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    const QString missing = dir.filePath("gone");

    struct Case {
        QString path;
        std::string message;
    };
    // One path is a regular file and one does not exist; the expected texts are built from
    // ScanError's own constructors, so the alert must carry the scanner's description unchanged.
    const Case cases[] = {
        {filePath, DiskCore::ScanError::notADirectory(filePath.toStdString()).errorDescription()},
        {missing,
         DiskCore::ScanError::cannotOpen(missing.toStdString(), ENOENT).errorDescription()},
    };
    std::optional<AppAlert> previous;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        state->startScan(folder(c.path), false);
        ASSERT_TRUE(waitFor([&] { return state->screen() == Screen::picker; }));
        ASSERT_TRUE(state->alert().has_value());
        EXPECT_EQ(state->alert()->title, "Couldn’t Scan");
        EXPECT_EQ(state->alert()->message.toStdString(), c.message);
        EXPECT_EQ(state->main(), nullptr);
        // Comparing against the previous optional alert checks that each failure produces an alert
        // distinct from the last, even with the same title.
        EXPECT_NE(state->alert(), previous); // every alert is a new one
        previous = state->alert();
    }
}

TEST_F(AppStateTest, AnyOtherErrorIsShownWithItsTextAndThePreviousResultIsNotRestored) {
    scanToResult(folder("/before"));
    ASSERT_EQ(state->screen(), Screen::main);

    state->startScan(folder("/data"), false);
    ASSERT_TRUE(scans.waitForCalls(2));
    // The ending has no reports and a result that throws a plain runtime_error, so the message
    // must be that exception's text.
    scans.finish(1, {{}, []() -> std::shared_ptr<DiskCore::FileTree> {
                         throw std::runtime_error("The disk made a noise.");
                     }});
    ASSERT_TRUE(waitForScansToEnd());
    EXPECT_EQ(state->screen(), Screen::picker);
    ASSERT_TRUE(state->alert().has_value());
    EXPECT_EQ(state->alert()->title, "Couldn’t Scan");
    EXPECT_EQ(state->alert()->message, "The disk made a noise.");
    // The earlier /before result is not put back on main, while target keeps the folder that
    // failed.
    EXPECT_EQ(state->main(), nullptr);
    EXPECT_EQ(state->target(), folder("/data"));
}

TEST_F(AppStateTest, AStaleFailureIsIgnored) {
    scans.ignoreStop(true);
    state->startScan(folder("/first"), false);
    ASSERT_TRUE(scans.waitForCalls(1));
    state->startScan(folder("/second"), false);
    // The first scan's failure arrives after the second scan has started; it must raise no alert
    // and leave the screen on scanning.
    scans.finish(0, {{}, []() -> std::shared_ptr<DiskCore::FileTree> {
                         throw DiskCore::ScanError::notADirectory("/first");
                     }});
    ASSERT_TRUE(scans.waitForCalls(2));
    ASSERT_TRUE(waitFor([&] { return state->runningScans() == 1; }));
    EXPECT_FALSE(state->alert().has_value());
    EXPECT_EQ(state->screen(), Screen::scanning);
}

// Recent scans.

TEST_F(AppStateTest, RecentKeepsTheLastThreeScans) {
    // Four scans into a map of three evict the oldest, /scans/a.
    for (const char* path : {"/scans/a", "/scans/b", "/scans/c", "/scans/d"})
        scanToResult(folder(path));
    EXPECT_EQ(keys(state->recent()), (QStringList{"/scans/b", "/scans/c", "/scans/d"}));
    // recentFolders lists the newest first, unlike the key order.
    EXPECT_EQ(paths(state->recentFolders()), (QStringList{"/scans/d", "/scans/c", "/scans/b"}));

    // Scanning one of them again replaces its entry, under its standardized path.
    const auto before = state->recent().at("/scans/b");
    // The ".." path standardizes to /scans/b, so the new model replaces that entry instead of
    // adding one, and it moves to the front of recentFolders while keeping its raw path.
    const auto again = scanToResult(folder("/scans/x/../b"));
    EXPECT_EQ(keys(state->recent()), (QStringList{"/scans/b", "/scans/c", "/scans/d"}));
    EXPECT_EQ(state->recent().at("/scans/b"), again);
    EXPECT_NE(again, before);
    EXPECT_EQ(paths(state->recentFolders()),
              (QStringList{"/scans/x/../b", "/scans/d", "/scans/c"}));

    // A volume scan is remembered under the volume's path but not listed as a folder.
    scanToResult(volumeTarget("/media/usb", "Stick"));
    // The volume scan is a fourth entry, so the oldest left, /scans/c, is evicted; recentFolders
    // skips the volume.
    EXPECT_EQ(keys(state->recent()), (QStringList{"/media/usb", "/scans/b", "/scans/d"}));
    EXPECT_EQ(paths(state->recentFolders()), (QStringList{"/scans/x/../b", "/scans/d"}));
}

TEST_F(AppStateTest, OpenShowsARememberedResultAsItWasLeft) {
    const auto first = scanToResult(folder("/scans/a"));
    // The selection set here must survive another scan being started and the model being reopened.
    first->setSelection(DiskCore::NodeIndex{1});
    state->startScan(folder("/scans/b"), false);
    ASSERT_TRUE(scans.waitForCalls(2));

    state->open(first);
    // open stops the scan of /scans/b that is still waiting.
    EXPECT_TRUE(scans.call(1).stop.stop_requested());
    EXPECT_EQ(state->screen(), Screen::main);
    EXPECT_EQ(state->main(), first);
    EXPECT_EQ(state->target(), folder("/scans/a"));
    EXPECT_EQ(first->selection(), DiskCore::NodeIndex{1});
    ASSERT_TRUE(waitForScansToEnd());
    EXPECT_EQ(state->main(), first); // the stopped scan does not replace it
}

TEST_F(AppStateTest, BackToDisksClosesTheResultWithFreshVolumesAndAccess) {
    const auto model = scanToResult(folder("/scans/a"));
    volumeList.append(volume("/media/card", "Card"));
    fullDiskAccess = false;
    // Counts taken before backToDisks, to check that it reads the volume list and probes disk
    // access exactly once each.
    const int reads = volumeReads, probes = accessProbes;

    state->backToDisks();
    EXPECT_EQ(state->screen(), Screen::picker);
    EXPECT_EQ(state->main(), nullptr);
    EXPECT_EQ(volumeReads, reads + 1);
    EXPECT_EQ(state->volumes(), volumeList);
    EXPECT_EQ(accessProbes, probes + 1);
    EXPECT_FALSE(state->hasFullDiskAccess());
    EXPECT_EQ(state->recent().at("/scans/a"), model); // can be reopened
}

TEST_F(AppStateTest, OpenResultsNeedsAModel) {
    // Without a main model, openResults announces nothing and stays on the picker.
    ChangeCounter changes(*state);
    state->openResults();
    EXPECT_TRUE(changes.names.empty());
    EXPECT_EQ(state->screen(), Screen::picker);

    const auto model = scanToResult(folder("/scans/a"));
    model->setSidebarTab(SidebarTab::safeToDelete);
    // From reviewing, openResults shows main and returns the sidebar to contents.
    state->setScreen(Screen::reviewing);
    state->openResults();
    EXPECT_EQ(state->screen(), Screen::main);
    EXPECT_EQ(model->sidebarTab(), SidebarTab::contents);
}

// The folder panel.

TEST_F(AppStateTest, ChooseFolderScansTheChosenFolder) {
    const QString help = "AI needs Claude Code, which requires macOS 13 or later.";
    struct Case {
        const char* label;
        bool aiUnavailable;
        std::optional<FolderChoice> answer;
        FolderPanelRequest request;
        std::optional<ScanTarget> scanned; // none: nothing happens
        bool ai;
    };
    const QString title = "Find junk with AI (marks folders that are safe to delete)";
    // When AI is available both flags are true and there is no help text; when it is unavailable
    // both are false and the help text is set.
    const FolderPanelRequest available{"Scan", "Choose a folder to analyze", title, true, true, {}};
    const FolderPanelRequest unavailable{"Scan", "Choose a folder to analyze", title, false, false,
                                         help};
    const QUrl photos = QUrl::fromLocalFile("/home/tester/My Photos/");
    // The expected target takes the folder's last component as its name and has no used-bytes
    // value; for the root, the name is "/".
    const ScanTarget photosTarget{photos, "My Photos", std::nullopt};
    // A cancelled panel or an empty URL starts no scan, which shows as an unchanged scanID; with
    // AI unavailable, a choice asking for AI still scans, but without it.
    const Case cases[] = {
        {"with AI", false, FolderChoice{photos, true}, available, photosTarget, true},
        {"without AI", false, FolderChoice{photos, false}, available, photosTarget, false},
        {"AI unavailable", true, FolderChoice{photos, true}, unavailable, photosTarget, false},
        {"the root", false, FolderChoice{QUrl::fromLocalFile("/"), false}, available,
         ScanTarget{QUrl::fromLocalFile("/"), "/", std::nullopt}, false},
        {"cancelled", false, std::nullopt, available, std::nullopt, false},
        {"no URL", false, FolderChoice{QUrl(), true}, available, std::nullopt, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        aiUnavailable = c.aiUnavailable;
        panelAnswer = c.answer;
        panelRequests.clear();
        const std::size_t index = scans.callCount();
        const std::int64_t id = state->scanID();

        state->chooseFolder();
        ASSERT_EQ(panelRequests.size(), 1u);
        EXPECT_EQ(panelRequests[0], c.request);
        if (!c.scanned) {
            EXPECT_EQ(state->scanID(), id);
            continue;
        }
        EXPECT_EQ(state->target(), c.scanned);
        ASSERT_TRUE(scans.waitForCalls(index + 1));
        scans.finish(index, treeEnding(scans.call(index).path));
        ASSERT_TRUE(waitForScansToEnd());
        // Choosing AI leads to reviewing with the safeToDelete tab; otherwise the state goes to
        // main with the contents tab.
        EXPECT_EQ(state->screen(), c.ai ? Screen::reviewing : Screen::main);
        EXPECT_EQ(state->main()->sidebarTab(),
                  c.ai ? SidebarTab::safeToDelete : SidebarTab::contents);
    }
}

// Paths.

TEST_F(AppStateTest, IsInsideComparesWholeComponentsAndCanonicalForms) {
    struct Case {
        QString path;
        QString volume;
        bool inside;
    };
    const QString composed = QString::fromUtf8("/Volumes/Caf\u00e9");
    const QString decomposed = QString::fromUtf8("/Volumes/Cafe\u0301");
    // Containment is judged by whole path components: /media/usb2 is not inside /media/usb, a
    // parent is not inside its child, and case matters; the composed and decomposed forms of é
    // compare equal in both directions.
    const Case cases[] = {
        {"/media/usb", "/media/usb", true},
        {"/media/usb/photos", "/media/usb", true},
        {"/media/usb2/photos", "/media/usb", false},
        {"/media", "/media/usb", false},
        {"/media/USB/photos", "/media/usb", false},
        {decomposed + "/x", composed, true},
        {composed, decomposed, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(AppState::isInside(c.path, c.volume), c.inside) << c.path.toStdString();
}
