/*
 * Tests AppState::rescan. It rescans the current target into a new model and runs the review again
 * only when the previous model had run one. It does nothing when there is no target or while a
 * move to the Trash is still in progress.
 */
#include "tests/state/AppStateFixture.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>

using Screen = AppState::Screen;
using Platform::ScanTarget;

TEST_F(AppStateTest, ARescanRunsTheReviewAgainOnlyWhenItHadRun) {
    struct Case {
        const char* label;
        bool reviewed;
    };
    for (const Case c : {Case{"never reviewed", false}, Case{"reviewed", true}}) {
        SCOPED_TRACE(c.label);
        const ScanTarget target = folder("/scans/a");
        // Reviewed cases start from a scan with the review requested.
        const auto first = scanToResult(target, c.reviewed);
        if (c.reviewed)
            state->openResults(); // the review is over; it stays not idle
        ASSERT_EQ(state->screen(), Screen::main);

        const std::size_t index = scans.callCount();
        state->rescan();
        EXPECT_EQ(state->screen(), Screen::scanning);
        EXPECT_EQ(state->target(), target);
        ASSERT_TRUE(scans.waitForCalls(index + 1));
        scans.finish(index, treeEnding(scans.call(index).path));
        ASSERT_TRUE(waitForScansToEnd());
        EXPECT_EQ(state->screen(), c.reviewed ? Screen::reviewing : Screen::main);
        // The rescan builds a new model, yet recent keeps one entry because the key is the same
        // path.
        EXPECT_NE(state->main(), first);
        // A review without candidate folders is over at once.
        EXPECT_EQ(state->main()->triage(),
                  c.reviewed ? TriageStatus::finished(0) : TriageStatus::idle());
        EXPECT_EQ(state->recent().size(), 1u);
    }
}

TEST_F(AppStateTest, RescanWithoutTargetOrDuringAMoveToTheTrashDoesNothing) {
    ChangeCounter changes(*state);
    // With no target yet, rescan announces nothing and starts no scan.
    state->rescan();
    EXPECT_TRUE(changes.names.empty());
    EXPECT_EQ(scans.callCount(), 0u);

    // A real Trash in a temporary data folder, beside the scanned folder.
    QTemporaryDir root;
    // Pointing XDG_DATA_HOME into the temporary directory keeps the Trash it uses there.
    ScopedEnvironment dataHome{"XDG_DATA_HOME", root.filePath("data").toStdString()};
    const QString scanned = root.filePath("scan");
    ASSERT_TRUE(QDir().mkpath(scanned));
    QFile junk(scanned + "/b.bin");
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    junk.close();

    const auto model = scanToResult(folder(scanned));
    ASSERT_NE(model, nullptr);
    const auto children = model->children();
    const auto file = std::find_if(children.begin(), children.end(), [&](DiskCore::NodeIndex n) {
        return model->tree().name(n) == "b.bin";
    });
    ASSERT_NE(file, children.end());
    // Collecting the file and confirming the deletion starts the move; it is still in progress
    // while deletionProgress has a value.
    model->collect(*file);
    model->requestDeletion();
    model->confirmDeletion();
    ASSERT_TRUE(model->deletionProgress().has_value());

    const std::int64_t id = state->scanID();
    state->rescan();
    // The blocked rescan leaves scanID and the screen as they were, and the only scan call is the
    // first one.
    EXPECT_EQ(state->scanID(), id);
    EXPECT_EQ(state->screen(), Screen::main);
    EXPECT_EQ(scans.callCount(), 1u);
    // Waiting for the move to end confirms that the file really left the scanned folder.
    ASSERT_TRUE(waitFor([&] { return !model->deletionProgress().has_value(); }));
    EXPECT_FALSE(QFile::exists(scanned + "/b.bin"));
}
