#include "platform/ThreadReaper.h"
#include "tests/model/ClaudeStandIn.h"
#include "tests/state/AppStateFixture.h"

#include <QFile>

using Screen = AppState::Screen;
using namespace TestTree;

namespace {

// A stand-in `claude` for review requests: it records its pid (whole) in the
// file "pid", waits until the file "go" exists in its home, then marks the
// first folder of its batch.
const char* const reviewTool = R"(input=$(cat)
id=$(printf '%s\n' "$input" | sed -n 's/^\[\([0-9]*\)\] .*/\1/p' | head -n 1)
echo $$ > "$HOME/pid.new"; mv "$HOME/pid.new" "$HOME/pid"
while [ ! -e "$HOME/go" ]; do sleep 0.02; done
printf '{"is_error":false,"structured_output":{"items":[{"id":%s,"category":"cache","reason":"r","confidence":"high"}]}}' "$id")";

constexpr std::uint64_t MiB = 1 << 20;

// Three folders of 60 MiB: one batch for the review.
ScanStandIn::Ending largeTreeEnding(const std::string& path) {
    return {{}, [path] {
                return std::shared_ptr<DiskCore::FileTree>(
                    build({dir("a", {file("blob", 60 * MiB)}), dir("b", {file("blob", 60 * MiB)}),
                           dir("c", {file("blob", 60 * MiB)})},
                          path)
                        .tree);
            }};
}

class ReviewFlowTest : public AppStateTest {
protected:
    void SetUp() override {
        if (ClaudeStandIn::realToolAtSystemPlaces())
            GTEST_SKIP() << "a real claude is installed where the review would find it";
        AppStateTest::SetUp();
        tool.install(reviewTool);
    }
    void TearDown() override {
        if (!state)
            return;      // skipped
        letToolAnswer(); // no stand-in is left waiting
        for (const auto& [key, model] : state->recent())
            EXPECT_TRUE(waitFor([m = model] { return !m->triage().isRunning(); }));
        AppStateTest::TearDown();
    }

    void letToolAnswer() { tool.writeData(QStringLiteral("go"), {}); }

    std::shared_ptr<MainViewModel> reviewedScan(const Platform::ScanTarget& target) {
        return scanToResult(target, true, largeTreeEnding);
    }

    ClaudeStandIn tool;
};

} // namespace

TEST_F(ReviewFlowTest, AScanWithAIShowsTheReviewWhileItRuns) {
    const auto model = reviewedScan(folder("/data/scan"));
    ASSERT_NE(model, nullptr);
    EXPECT_EQ(state->screen(), Screen::reviewing);
    EXPECT_EQ(model->sidebarTab(), SidebarTab::safeToDelete);
    EXPECT_EQ(model->triage(), TriageStatus::running(0, 1));
}

TEST_F(ReviewFlowTest, OpeningAResultWhoseReviewRunsKeepsTheReviewGoing) {
    const auto reviewed = reviewedScan(folder("/data/scan"));
    ASSERT_TRUE(reviewed->triage().isRunning());
    state->startScan(folder("/data/other"), false);
    ASSERT_TRUE(scans.waitForCalls(2));

    state->open(reviewed);
    EXPECT_EQ(state->screen(), Screen::main);
    EXPECT_EQ(state->main(), reviewed);
    EXPECT_TRUE(reviewed->triage().isRunning());
    letToolAnswer();
    ASSERT_TRUE(waitFor([&] { return !reviewed->safeSet().isEmpty(); }));
    EXPECT_EQ(reviewed->triage(), TriageStatus::finished(0));
}

TEST_F(ReviewFlowTest, ARescanStopsTheRunningReviewAndRunsItAgain) {
    const auto first = reviewedScan(folder("/data/scan"));
    ASSERT_TRUE(first->triage().isRunning());

    state->rescan(); // the review found nothing yet: stopping it leaves it idle
    EXPECT_EQ(first->triage(), TriageStatus::idle());
    EXPECT_EQ(state->screen(), Screen::scanning);
    ASSERT_TRUE(scans.waitForCalls(2));
    scans.finish(1, largeTreeEnding(scans.call(1).path));
    ASSERT_TRUE(waitForScansToEnd());
    EXPECT_EQ(state->screen(), Screen::reviewing);
    ASSERT_NE(state->main(), first);
    EXPECT_TRUE(state->main()->triage().isRunning());
}

TEST_F(ReviewFlowTest, EndingTheStateDuringAReviewEndsItsTool) {
    ASSERT_TRUE(reviewedScan(folder("/data/scan"))->triage().isRunning());
    ASSERT_TRUE(waitFor([&] { return tool.exists(QStringLiteral("pid")); }));
    // As when the application quits: the state goes with every scan result.
    state.reset();
    EXPECT_TRUE(tool.recordedProcessEnds(QStringLiteral("pid")));
    // What the request hands back now finds nothing.
    Platform::ThreadReaper::waitUntilIdle();
    Testing::deliverPostedEvents();
}
