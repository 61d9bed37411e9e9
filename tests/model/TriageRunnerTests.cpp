#include "model/TriageRunner.h"

#include "ClaudeStandIn.h"
#include "tests/support/Waiting.h"

#include <gtest/gtest.h>

#include <QStringList>

#include <algorithm>
#include <functional>
#include <memory>

using namespace std::chrono_literals;
using Testing::deliverPostedEvents;
using Testing::waitFor;

namespace {

// A stand-in for review requests. The batch text is "batch N"; the tool notes
// its start in a shared log, then its pid (whole, so a test that sees the pid
// knows the start is noted), waits until the test creates go-N, notes its end
// and answers answer-N when the test wrote one, else one item whose id is N.
const char* const reviewTool = R"(input=$(cat)
n=${input#batch }
echo "start $n" >> "$HOME/log"
echo $$ > "$HOME/pid.new-$n"; mv "$HOME/pid.new-$n" "$HOME/pid-$n"
while [ ! -e "$HOME/go-$n" ]; do sleep 0.02; done
echo "end $n" >> "$HOME/log"
if [ -e "$HOME/answer-$n" ]; then cat "$HOME/answer-$n"; exit 0; fi
printf '{"is_error":false,"structured_output":{"items":[{"id":%s,"category":"cache","reason":"r","confidence":"high"}]}}' "$n")";

std::vector<TriageBatch> numberedBatches(int count) {
    std::vector<TriageBatch> batches;
    for (int i = 0; i < count; ++i)
        batches.emplace_back(QStringLiteral("batch %1").arg(i), std::unordered_set<int>{i});
    return batches;
}

// What a runner reported.
struct Reports {
    std::vector<TriageEvent> events;
    std::optional<std::optional<ClaudeFailure>> finished;

    explicit Reports(TriageRunner& runner) {
        QObject::connect(&runner, &TriageRunner::event, [this](const TriageEvent& event) {
            EXPECT_FALSE(finished) << "an event after the end";
            events.push_back(event);
        });
        QObject::connect(&runner, &TriageRunner::finished, [this](const TriageEnd& end) {
            EXPECT_FALSE(finished) << "a second end";
            finished = end.failure;
        });
    }
    std::vector<qint64> indices() const {
        std::vector<qint64> result;
        for (const TriageEvent& event : events)
            result.push_back(event.index);
        return result;
    }
};

struct ReviewTool : ClaudeStandIn {
    ReviewTool() { install(reviewTool); }
    QString pid(int n) const { return QStringLiteral("pid-%1").arg(n); }
    bool started(int n) const { return exists(pid(n)); }
    void release(int n) const { writeData(QStringLiteral("go-%1").arg(n), {}); }
    QStringList log() const {
        return QString::fromUtf8(read(QStringLiteral("log")))
            .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }
};

} // namespace

TEST(TriageRunner, FiveBatchesRunThreeAtATimeInBatchOrder) {
    ReviewTool tool;
    TriageRunner runner(numberedBatches(5), tool.options());
    Reports reports(runner);
    runner.start();
    ASSERT_TRUE(waitFor([&] { return tool.started(0) && tool.started(1) && tool.started(2); }));
    // Only an ended request makes room for the next: none has ended yet.
    deliverPostedEvents();
    EXPECT_FALSE(tool.started(3));

    // Each release ends one request; the next batch starts in its place.
    const int order[] = {1, 3, 0, 4, 2};
    for (std::size_t k = 0; k < 5; ++k) {
        tool.release(order[k]);
        ASSERT_TRUE(waitFor([&] { return reports.events.size() == k + 1; })) << order[k];
        if (k < 2) {
            ASSERT_TRUE(waitFor([&] { return tool.started(static_cast<int>(k) + 3); }));
            deliverPostedEvents();
            EXPECT_EQ(tool.started(4), k == 1);
        }
    }
    ASSERT_TRUE(waitFor([&] { return reports.finished.has_value(); }));
    EXPECT_EQ(*reports.finished, std::nullopt);
    EXPECT_EQ(reports.indices(), (std::vector<qint64>{1, 3, 0, 4, 2}));
    for (const TriageEvent& event : reports.events) {
        EXPECT_EQ(event.kind, TriageEvent::Kind::batchDone);
        ASSERT_EQ(event.items.size(), 1u);
        EXPECT_EQ(event.items[0].id, event.index);
        EXPECT_EQ(event.allowed, std::unordered_set<int>{static_cast<int>(event.index)});
    }
    // Never more than three tools at once, and later batches only after an end.
    // The first three start together, in any order.
    QStringList log = tool.log();
    ASSERT_EQ(log.size(), 10);
    std::sort(log.begin(), log.begin() + 3);
    EXPECT_EQ(log, QStringList({"start 0", "start 1", "start 2", "end 1", "start 3", "end 3",
                                "start 4", "end 0", "end 4", "end 2"}));
}

TEST(TriageRunner, ASignInFailureStopsTheOthersAndEndsTheReview) {
    ReviewTool tool;
    tool.writeData(QStringLiteral("answer-1"),
                   R"({"is_error":true,"result":"Invalid API key · Please run /login"})");
    TriageRunner runner(numberedBatches(4), tool.options());
    Reports reports(runner);
    bool othersGoneAtTheEnd = false;
    QObject::connect(&runner, &TriageRunner::finished, [&] {
        othersGoneAtTheEnd =
            tool.recordedProcessGone(tool.pid(0)) && tool.recordedProcessGone(tool.pid(2));
    });
    runner.start();
    ASSERT_TRUE(waitFor([&] { return tool.started(0) && tool.started(1) && tool.started(2); }));
    tool.release(1);
    ASSERT_TRUE(waitFor([&] { return reports.finished.has_value(); }));
    ASSERT_TRUE(reports.finished->has_value());
    EXPECT_EQ(**reports.finished, ClaudeFailure(ClaudeCLIError::notLoggedIn(
                                      QStringLiteral("Invalid API key · Please run /login"))));
    EXPECT_TRUE(othersGoneAtTheEnd);
    EXPECT_TRUE(reports.events.empty());
    deliverPostedEvents();
    EXPECT_FALSE(tool.started(3));
    EXPECT_FALSE(runner.isRunning());
}

TEST(TriageRunner, ATimedOutBatchFailsAloneAndTheReviewGoesOn) {
    ReviewTool tool;
    tool.release(0);
    tool.release(2);
    // The time-out applies to every batch: short enough for the one that never
    // answers, long enough for a loaded machine to run the two that do.
    TriageRunner runner(numberedBatches(3), tool.options(3s));
    Reports reports(runner);
    runner.start();
    ASSERT_TRUE(waitFor([&] { return reports.finished.has_value(); }));
    EXPECT_EQ(*reports.finished, std::nullopt);
    ASSERT_EQ(reports.events.size(), 3u);
    EXPECT_EQ(reports.events.back(),
              TriageEvent::batchFailed(1, QStringLiteral("Claude didn’t answer in time. Try again "
                                                         "in a moment.")));
    // The request reaps its tool before it ends. (On a loaded machine the
    // time-out may come before the tool recorded its pid.)
    EXPECT_TRUE(!tool.exists(tool.pid(1)) || tool.recordedProcessGone(tool.pid(1)));
}

TEST(TriageRunner, StoppingOrReleasingTheRunnerEndsEveryTool) {
    for (const bool destroy : {false, true}) {
        ReviewTool tool;
        auto runner = std::make_unique<TriageRunner>(numberedBatches(5), tool.options());
        Reports reports(*runner);
        runner->start();
        ASSERT_TRUE(waitFor([&] { return tool.started(0) && tool.started(1) && tool.started(2); }));
        if (destroy) {
            runner.reset();
        } else {
            runner->stop();
            EXPECT_FALSE(runner->isRunning());
        }
        // The tools end in the background.
        for (int n = 0; n < 3; ++n)
            EXPECT_TRUE(tool.recordedProcessEnds(tool.pid(n))) << n << destroy;
        tool.release(3);
        deliverPostedEvents();
        EXPECT_FALSE(tool.started(3)) << destroy;
        EXPECT_TRUE(reports.events.empty()) << destroy;
        EXPECT_FALSE(reports.finished) << destroy;
    }
}

TEST(TriageRunner, AnEmptyReviewFinishesAtOnce) {
    TriageRunner runner({});
    Reports reports(runner);
    runner.start();
    EXPECT_FALSE(reports.finished); // reported from the event loop, not from start()
    ASSERT_TRUE(waitFor([&] { return reports.finished.has_value(); }));
    EXPECT_EQ(*reports.finished, std::nullopt);
    EXPECT_TRUE(reports.events.empty());
}

TEST(TriageRunner, AMissingToolEndsTheReview) {
    if (ClaudeStandIn::realToolAtSystemPlaces())
        GTEST_SKIP() << "a claude executable is installed at a system place";
    ClaudeStandIn standIn;
    TriageRunner runner(numberedBatches(5), standIn.options());
    Reports reports(runner);
    runner.start();
    ASSERT_TRUE(waitFor([&] { return reports.finished.has_value(); }));
    EXPECT_EQ(*reports.finished, ClaudeFailure(ClaudeCLIError::notInstalled()));
    EXPECT_TRUE(reports.events.empty());
}
