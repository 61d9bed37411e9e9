#include "kit/Controls.h"
#include "kit/ElidedLabel.h"
#include "kit/WrappingLabel.h"
#include "model/Formatting.h"
#include "tests/model/ClaudeStandIn.h"
#include "tests/views/WindowFixture.h"
#include "views/ReviewingView.h"

#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QProgressBar>
#include <QPropertyAnimation>
#include <QPushButton>

using Screen = AppState::Screen;
using namespace TestTree;

namespace {

// Stand-in `claude` tools for review requests. Each marks the first folder of
// its batch; "waiting" answers once the file "go" exists in its home, "first"
// answers the first request once "first-go" exists and the others after "go",
// "failing" answers nothing.
const std::string markFirst =
    R"(printf '{"is_error":false,"structured_output":{"items":[{"id":%s,"category":"cache","reason":"r","confidence":"high"}]}}' "$id")";
// The batch comes in on standard input; sed keeps the digits of lines that start with a bracketed
// number, and head takes the first. For example, a line "[17] …" sets id to 17, which markFirst
// echoes back as the one marked item.
const std::string readBatch = R"(input=$(cat)
id=$(printf '%s\n' "$input" | sed -n 's/^\[\([0-9]*\)\] .*/\1/p' | head -n 1)
)";
// Polls every 0.02 s, so a request stays open until the test writes the file, however long that
// takes.
const std::string waitForGo = R"(while [ ! -e "$HOME/go" ]; do sleep 0.02; done
)";
const std::string waitForFirstGo = R"(while [ ! -e "$HOME/first-go" ]; do sleep 0.02; done
)";
const std::string waitingTool = readBatch + waitForGo + markFirst;
// mkdir either creates the folder or fails, so exactly one request of the batch set takes the
// first branch and waits for "first-go". The rest wait for "go", which lets the test receive one
// answer while the other requests stay pending.
const std::string firstTool = readBatch + "if mkdir \"$HOME/first\" 2>/dev/null; then\n" +
                              waitForFirstGo + "else\n" + waitForGo + "fi\n" + markFirst;
// Drains the request so the writer is not left blocked, then exits non-zero with no output, which
// the review counts as a failed request.
const std::string failingTool = "cat > /dev/null; exit 1";

// 1 << 20 is 1,048,576 and fits in an int before it widens to uint64, so 60 * MiB is computed in
// 64 bits (62,914,560 bytes).
constexpr std::uint64_t MiB = 1 << 20;

// folders × 60 MiB folders: 150 of them make one batch of the review.
std::function<ScanStandIn::Ending(const std::string&)> foldersOf60MiB(int folders) {
    // Returns a scan ending that ignores progress and builds the tree under the scanned path. At
    // 150 folders per batch, 3 folders make 1 batch and 320 make 3 (150 + 150 + 20).
    return [folders](const std::string& path) -> ScanStandIn::Ending {
        return {
            {}, [path, folders] {
                std::vector<Entry> entries;
                for (int i = 0; i < folders; ++i)
                    entries.push_back(dir("cache" + std::to_string(i), {file("blob", 60 * MiB)}));
                return std::shared_ptr<DiskCore::FileTree>(build(std::move(entries), path).tree);
            }};
    };
}

// Each test starts with waitingTool installed, so a review it begins shows as running until
// letToolAnswer is called.
class ReviewingScreenTest : public WindowTest {
protected:
    void SetUp() override {
        // The check comes before WindowTest::SetUp, so a skipped test has no state, which TearDown
        // relies on.
        if (ClaudeStandIn::realToolAtSystemPlaces())
            GTEST_SKIP() << "a real claude is installed where the review would find it";
        WindowTest::SetUp();
        tool.install(waitingTool);
    }
    void TearDown() override {
        if (!state)
            return; // skipped
        letToolAnswer();
        // Writing "go" first releases every waiting script, and the wait keeps any review and its
        // processes from outliving the fixture. The model is copied into the lambda so the pointer
        // stays valid while polling.
        for (const auto& [key, model] : state->recent())
            EXPECT_TRUE(waitFor([m = model] { return !m->triage().isRunning(); }));
        WindowTest::TearDown();
    }

    // Creates the file "go" that waitingTool and the later requests of firstTool poll for.
    void letToolAnswer() { tool.writeData(QStringLiteral("go"), {}); }

    // Scans with the review and shows the reviewing screen.
    ReviewingView* reviewing(int folders) {
        if (!window)
            openWindow();
        // The second argument asks for the review. With waitingTool still pending, the screen
        // stays on reviewing, which the next checks expect.
        const auto model = scanToResult(folder("/data/scan"), true, foldersOf60MiB(folders));
        EXPECT_NE(model, nullptr);
        EXPECT_EQ(state->screen(), Screen::reviewing);
        auto* view = pageAs<ReviewingView>();
        EXPECT_NE(view, nullptr);
        if (view) {
            EXPECT_EQ(view->model(), model);
        }
        return view;
    }

    // A review whose every request fails, once it has failed.
    ReviewingView* failedReview() {
        // Installed before the scan so every request of the single batch fails, and the review
        // ends failed without the test writing any file.
        tool.install(failingTool);
        ReviewingView* view = reviewing(3);
        if (view) {
            EXPECT_TRUE(waitFor(
                [view] { return view->model()->triage().kind == TriageStatus::Kind::failed; }));
        }
        return view;
    }

    // A review of three batches whose first answer, one mark, has arrived.
    ReviewingView* reviewWithAFirstMark() {
        tool.install(firstTool);
        // 320 folders make three batches, so after the first answer two requests are still waiting
        // for "go" and the screen stays on reviewing.
        ReviewingView* view = reviewing(320);
        if (view) {
            // How the found line's fade went, seen as it happens: a loaded
            // machine may be slower than the fade itself.
            QGraphicsOpacityEffect* fade = view->foundFade();
            // fadeWasEnabled latches to true once the effect is ever enabled, and leastFadeOpacity
            // keeps the lowest opacity seen. Both record the fade even if it has ended before the
            // test looks.
            QObject::connect(fade, &QGraphicsEffect::enabledChanged, fade,
                             [this](bool enabled) { fadeWasEnabled |= enabled; });
            QObject::connect(
                fade, &QGraphicsOpacityEffect::opacityChanged, fade,
                [this](qreal opacity) { leastFadeOpacity = std::min(leastFadeOpacity, opacity); });
            // The first answer comes only now that the fade is watched.
            tool.writeData(QStringLiteral("first-go"), {});
            // The first answer marks the first folder of its batch, so the safe set becomes
            // non-empty with one item.
            EXPECT_TRUE(waitFor([view] { return !view->model()->safeSet().isEmpty(); }));
        }
        return view;
    }
    // Written by the slots set up in reviewWithAFirstMark and read by the tests afterwards.
    bool fadeWasEnabled = false;
    qreal leastFadeOpacity = 1;

    // Whether exactly the first widgets of the screen show, of the two lists.
    bool onlyVisible(const std::vector<QWidget*>& shown,
                     const std::vector<QWidget*>& hidden) const {
        // isVisibleTo(window) checks the widget's own visibility and its ancestors' up to the
        // window, so the result does not depend on whether the window is actually on screen.
        for (QWidget* widget : shown) {
            if (!widget->isVisibleTo(window.get()))
                return false;
        }
        for (QWidget* widget : hidden) {
            if (widget->isVisibleTo(window.get()))
                return false;
        }
        return true;
    }

    // Installs the script used as the review tool and writes the marker files it waits for.
    ClaudeStandIn tool;
};

} // namespace

TEST_F(ReviewingScreenTest, ARunningReviewCountsItsBatchesThenShowsTheResult) {
    ReviewingView* view = reviewing(320);
    ASSERT_NE(view, nullptr);
    const auto model = view->model();
    // Three batches, none answered, match the 320 folders.
    ASSERT_EQ(model->triage(), TriageStatus::running(0, 3));

    EXPECT_EQ(view->title()->text(), "“scan”");
    EXPECT_TRUE(view->scanStep()->isDone());
    EXPECT_EQ(view->scanStep()->titleText(), "Scan finished");
    // The scan step shows the node count and the formatted total size of the scanned tree.
    EXPECT_EQ(view->scanStep()->detailText(), QString::number(model->tree().count()) + " items · " +
                                                  formattedByteCount(model->tree().totalSize()));
    // Running state: only the running step, Skip and Open Now show. Found line, failure step and
    // their buttons stay hidden until the review changes.
    EXPECT_TRUE(onlyVisible({view->runningStep(), view->skipButton(), view->openNowButton()},
                            {view->failedStep(), view->finishedStep(), view->foundLine(),
                             view->tryAgainButton(), view->openResultsButton()}));
    EXPECT_FALSE(view->runningStep()->isDone());
    EXPECT_EQ(view->runningStep()->titleText(), "Claude is looking for junk…");
    EXPECT_EQ(view->runningStep()->detailText(), "0 of 3 groups of folders reviewed");
    EXPECT_EQ(view->reviewBar()->maximum(), 3);
    EXPECT_EQ(view->reviewBar()->value(), 0);
    // Return therefore opens the results while the review keeps running.
    EXPECT_TRUE(view->openNowButton()->isDefault());

    QStringList seen;
    QObject::connect(model.get(), &MainViewModel::triageChanged, view, [&, view] {
        // section(' ', 0, 2) keeps the first three words, so "1 of 3 groups of folders reviewed"
        // gives "1 of 3". Recording only while running captures each step's text and bar value
        // before the screen switches.
        if (model->triage().isRunning())
            seen << view->runningStep()->detailText().section(' ', 0, 2) + " bar " +
                        QString::number(view->reviewBar()->value());
    });
    letToolAnswer();
    ASSERT_TRUE(waitFor([&] { return state->screen() == Screen::main; }));
    // Each batch's answer moves the text and bar by exactly one step, in order.
    EXPECT_EQ(seen, QStringList({"1 of 3 bar 1", "2 of 3 bar 2", "3 of 3 bar 3"}));
    EXPECT_EQ(model->triage(), TriageStatus::finished(0));
    // A review that finishes on its own opens the main screen on the safe-to-delete tab.
    EXPECT_EQ(model->sidebarTab(), SidebarTab::safeToDelete);
}

TEST_F(ReviewingScreenTest, WithNothingToReviewBothStepsAreDoneAndReturnOpensTheResult) {
    openWindow();
    // A small folder leaves nothing to review, so the review is already finished when the screen
    // appears.
    const auto model = scanToResult(folder("/data/small"), true);
    ASSERT_EQ(model->triage(), TriageStatus::finished(0));
    ReviewingView* view = pageAs<ReviewingView>();
    ASSERT_NE(view, nullptr);
    EXPECT_TRUE(onlyVisible({view->finishedStep(), view->skipButton(), view->openNowButton()},
                            {view->runningStep(), view->failedStep(), view->foundLine(),
                             view->tryAgainButton(), view->openResultsButton()}));
    EXPECT_TRUE(view->finishedStep()->isDone());
    EXPECT_EQ(view->finishedStep()->titleText(), "AI review finished");
    EXPECT_EQ(view->finishedStep()->detailText(), "");

    // The state the review had when the screen appeared switches nothing.
    QApplication::processEvents();
    // A finished review that was already finished on arrival leaves the user on the reviewing
    // screen until they act.
    EXPECT_EQ(state->screen(), Screen::reviewing);
    // Return presses the default Open Now button.
    press(Qt::Key_Return);
    ASSERT_TRUE(waitFor([&] { return state->screen() == Screen::main; }));
    EXPECT_EQ(model->sidebarTab(), SidebarTab::safeToDelete);
}

TEST_F(ReviewingScreenTest, OpenResultsNowLeavesTheReviewRunning) {
    ReviewingView* view = reviewing(3);
    ASSERT_NE(view, nullptr);
    const auto model = view->model();
    // Clicking switches synchronously: the screen changes before any answer arrives.
    view->openNowButton()->click();
    EXPECT_EQ(state->screen(), Screen::main);
    EXPECT_TRUE(model->triage().isRunning());
    EXPECT_EQ(model->sidebarTab(), SidebarTab::safeToDelete);

    // The review's end, after the user went elsewhere, changes the screen no more.
    state->backToDisks();
    // The review ends after the user has left, and its marks still land in the safe set.
    letToolAnswer();
    ASSERT_TRUE(waitFor([&] { return !model->triage().isRunning(); }));
    EXPECT_EQ(model->triage(), TriageStatus::finished(0));
    EXPECT_FALSE(model->safeSet().isEmpty());
    // Runs any queued reaction to the review's end before the screen is checked.
    QApplication::processEvents();
    EXPECT_EQ(state->screen(), Screen::picker);
}

TEST_F(ReviewingScreenTest, TheFirstMarkFadesInAndSkipKeepsTheMarksFoundSoFar) {
    ReviewingView* view = reviewWithAFirstMark();
    ASSERT_NE(view, nullptr);
    const auto model = view->model();
    EXPECT_FALSE(view->foundLine()->isHidden());
    EXPECT_EQ(view->foundText()->text(),
              "Found so far: 1 item · " +
                  formattedByteCount(model->safeSet().totalSize(model->tree())) +
                  " safe to delete");
    // It fades in, then draws plainly.
    EXPECT_TRUE(fadeWasEnabled);
    EXPECT_LT(leastFadeOpacity, 1.0);
    ASSERT_TRUE(waitFor([&] { return !view->foundFade()->isEnabled(); }));
    EXPECT_DOUBLE_EQ(view->foundFade()->opacity(), 1.0);

    // Skip finishes the review at once with the marks found so far and opens the contents tab
    // rather than safe-to-delete.
    view->skipButton()->click();
    EXPECT_EQ(state->screen(), Screen::main);
    EXPECT_EQ(model->sidebarTab(), SidebarTab::contents);
    EXPECT_EQ(model->safeSet().count(), 1);
    EXPECT_EQ(model->triage(), TriageStatus::finished(0));
}

TEST_F(ReviewingScreenTest, EveryNewNumberOfMarksFadesTheFoundLineIn) {
    ReviewingView* view = reviewing(3); // the review waits for its answer meanwhile
    ASSERT_NE(view, nullptr);
    const auto model = view->model();
    // The fade is checked as configured: 350 ms, the shared ease-out curve compared at its
    // midpoint, and the effect's opacity as its target.
    QPropertyAnimation* fade = view->foundAnimation();
    EXPECT_EQ(fade->duration(), 350);
    EXPECT_NEAR(fade->easingCurve().valueForProgress(0.5), easeOutCurve().valueForProgress(0.5),
                1e-9);
    EXPECT_EQ(fade->targetObject(), view->foundFade());
    EXPECT_EQ(fade->propertyName(), "opacity");

    const DiskCore::FileTree& tree = model->tree();
    // Linear search over every node. A missing name fails the test and falls back to node 0 so the
    // caller can go on.
    const auto nodeNamed = [&](const std::string& name) {
        for (DiskCore::NodeIndex n = 0; n < tree.count(); ++n) {
            if (tree.name(n) == name)
                return n;
        }
        ADD_FAILURE() << name;
        return DiskCore::NodeIndex(0);
    };
    // Builds a fresh set from the names, each marked as cache with high confidence, and never
    // changes the model itself.
    const auto marked = [&](std::initializer_list<const char*> names) {
        DiskCore::SafeSet marks;
        for (const char* name : names) {
            const DiskCore::NodeIndex n = nodeNamed(name);
            marks.insert({n, "cache", "Rebuilt when needed", "high"}, {n}, tree, model->policy(),
                         {});
        }
        return marks;
    };
    // Each change is seen at once and the fade then run to its end, as a
    // clock would: how the effect looks at the start and the end is checked.
    int starts = 0;
    const QObject counting; // the count goes with this test, before the view
    QObject::connect(fade, &QAbstractAnimation::stateChanged, &counting,
                     [&](QAbstractAnimation::State now, QAbstractAnimation::State before) {
                         if (now == QAbstractAnimation::Running &&
                             before == QAbstractAnimation::Stopped)
                             ++starts;
                     });
    const auto fadesIn = [&](const DiskCore::SafeSet& marks) {
        // started needs exactly one Stopped-to-Running change from this one setSafeSet, the effect
        // enabled, and its opacity still near transparent.
        const int before = starts;
        model->setSafeSet(marks);
        const bool started = starts == before + 1 && fade->state() == QAbstractAnimation::Running &&
                             view->foundFade()->isEnabled() && view->foundFade()->opacity() < 0.1;
        // Jumping to the end runs the animation's finish at once, so the effect is disabled again
        // and fully opaque before the next change.
        fade->setCurrentTime(fade->duration()); // the end: it draws plainly again
        EXPECT_FALSE(view->foundFade()->isEnabled());
        EXPECT_DOUBLE_EQ(view->foundFade()->opacity(), 1.0);
        return started;
    };
    EXPECT_TRUE(fadesIn(marked({"cache0"})));
    EXPECT_TRUE(view->foundLine()->isVisibleTo(view));
    EXPECT_TRUE(view->foundText()->text().startsWith("Found so far: 1 item · "));
    EXPECT_TRUE(fadesIn(marked({"cache0", "cache1"})));
    EXPECT_TRUE(view->foundText()->text().startsWith("Found so far: 2 items · "));
    // Going from two marks back to one is a new count too, so it fades.
    EXPECT_TRUE(fadesIn(marked({"cache0"})));
    // Another mark, but the same number of them: no fade.
    EXPECT_FALSE(fadesIn(marked({"cache2"})));
    // The text still follows the new mark's size, even though the count did not change.
    EXPECT_EQ(view->foundText()->text(), "Found so far: 1 item · " +
                                             formattedByteCount(tree.size(nodeNamed("cache2"))) +
                                             " safe to delete");
    // An empty set hides the line. The next non-empty set counts as a new showing and fades in
    // again.
    model->setSafeSet({});
    EXPECT_FALSE(view->foundLine()->isVisibleTo(view));
    EXPECT_TRUE(fadesIn(marked({"cache1"}))) << "showing again fades in";
}

TEST_F(ReviewingScreenTest, AFailedReviewOffersTryAgainAndOpenResults) {
    // failedReview waits until the review's kind is failed before returning.
    ReviewingView* view = failedReview();
    ASSERT_NE(view, nullptr);
    const auto model = view->model();
    EXPECT_EQ(state->screen(), Screen::reviewing); // a failure does not switch
    EXPECT_TRUE(onlyVisible(
        {view->failedStep(), view->tryAgainButton(), view->openResultsButton()},
        {view->runningStep(), view->finishedStep(), view->skipButton(), view->openNowButton()}));
    EXPECT_EQ(view->failureMessage()->text(), model->triage().message);
    EXPECT_FALSE(view->failureMessage()->text().isEmpty());
    // After a failure Open Results is the default, so Return goes to the results.
    EXPECT_TRUE(view->openResultsButton()->isDefault());

    // Installed before Try Again, so the new requests wait for "go" and the running state can be
    // checked.
    tool.install(waitingTool);
    view->tryAgainButton()->click();
    EXPECT_TRUE(model->triage().isRunning());
    EXPECT_TRUE(onlyVisible({view->runningStep(), view->skipButton(), view->openNowButton()},
                            {view->failedStep(), view->foundLine(), view->tryAgainButton()}));
    // The same 3 folders make a single batch.
    EXPECT_EQ(view->runningStep()->detailText(), "0 of 1 groups of folders reviewed");
    letToolAnswer();
    ASSERT_TRUE(waitFor([&] { return state->screen() == Screen::main; }));
}

TEST_F(ReviewingScreenTest, PressingOpenResultsAfterAFailureStopsAtTheContents) {
    ReviewingView* view = failedReview();
    ASSERT_NE(view, nullptr);
    const auto model = view->model();
    // Return presses Open Results, the default button after a failure.
    press(Qt::Key_Return);
    ASSERT_TRUE(waitFor([&] { return state->screen() == Screen::main; }));
    // With no review result, the main screen opens on the contents tab.
    EXPECT_EQ(model->sidebarTab(), SidebarTab::contents);
}

TEST_F(ReviewingScreenTest, Pictures) {
    ReviewingView* view = reviewWithAFirstMark();
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(waitFor([&] { return !view->foundFade()->isEnabled(); }));
    // Waits for the fade to end so the picture shows the found line fully drawn.
    saveScreens(*window, "reviewing-running");

    // Each helper starts a new scan in the same window, so every picture shows a separate review.
    ASSERT_NE(failedReview(), nullptr);
    saveScreens(*window, "reviewing-failed");

    // A scan with no folders to review shows the finished state at once.
    scanToResult(folder("/data/Nothing to review"), true);
    ASSERT_NE(pageAs<ReviewingView>(), nullptr);
    saveScreens(*window, "reviewing-finished");
}
