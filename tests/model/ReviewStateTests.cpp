/*
 * Tests the model's review of folders. startTriage splits candidate folders into batches and runs
 * the installed shell tool once per batch on background threads; each answer is turned into marks
 * in the safe set, and progress is reported through triage() and triageChanged. ReviewTest builds
 * four batch-sized groups, records each status as text and counts safeSetChanged. It steers the
 * tool through files in its home: hold makes it wait, go-ID frees one batch, answer-ID replaces
 * that batch's output, and pids records each run. The cases cover counted and failed batches,
 * sign-in errors, stopping, restarting and dropping the model mid-run, tools that ignore
 * termination, and which items become marks.
 */
#include "tests/model/ClaudeStandIn.h"
#include "tests/model/ModelFixture.h"
#include "tests/support/SignalRecorder.h"
#include "tests/support/Waiting.h"

#include <QRegularExpression>

using namespace TestTree;
using namespace std::chrono_literals;
using DiskCore::NodeIndex;
using Kind = DiskCore::SafeSet::InsertResult::Kind;

namespace {

// A stand-in for review requests. The batch is named by the id on its first
// line. The tool notes "ID PID" in the file pids (each line whole), waits for
// go-ID while the file "hold" exists, then answers answer-ID when the test
// wrote one, else one item naming the batch's first folder.
const char* const reviewTool = R"(input=$(cat)
id=$(printf '%s\n' "$input" | sed -n 's/^\[\([0-9]*\)\] .*/\1/p' | head -n 1)
echo "$id $$" >> "$HOME/pids"
while [ -e "$HOME/hold" ] && [ ! -e "$HOME/go-$id" ]; do sleep 0.02; done
if [ -e "$HOME/answer-$id" ]; then cat "$HOME/answer-$id"; exit 0; fi
printf '{"is_error":false,"structured_output":{"items":[{"id":%s,"category":"cache","reason":"r","confidence":"high"}]}}' "$id")";

// An answer with no items: the batch counts as answered but marks nothing.
const QByteArray noItems = R"({"is_error":false,"structured_output":{"items":[]}})";
// An error answer whose text the sign-in failure message later quotes.
const QByteArray signedOut = R"({"is_error":true,"result":"Invalid API key · Please run /login"})";

// 1 << 20 is 1,048,576 and fits in int; 60 * MiB is then computed in uint64.
constexpr std::uint64_t MiB = 1 << 20;

// Turns a status into a short string so recorded sequences compare as vectors, showing only the
// fields of its kind; running(1, 4) gives "running 1/4".
std::string describe(const TriageStatus& status) {
    switch (status.kind) {
    case TriageStatus::Kind::running:
        return "running " + std::to_string(status.done) + "/" + std::to_string(status.total);
    case TriageStatus::Kind::finished:
        return "finished " + std::to_string(status.failedBatches);
    case TriageStatus::Kind::failed:
        return "failed " + status.message.toStdString();
    case TriageStatus::Kind::idle:
        return "idle";
    }
    // Reached only for a kind value outside the enumerators.
    return {};
}

class ReviewTest : public ModelTest {
protected:
    // Installed before any model exists, so every review in these tests runs the script.
    ReviewTest() { tool.install(reviewTool); }

    // Four groups of 140 folders of 60 MiB each under /data/scan: four
    // batches, each beginning with its group's folder.
    std::shared_ptr<MainViewModel> makeModel() {
        std::vector<Entry> groups;
        for (int g = 0; g < 4; ++g) {
            std::vector<Entry> folders;
            for (int f = 0; f < 140; ++f)
                folders.push_back(dir("s" + std::to_string(f), {file("blob", 60 * MiB)}));
            groups.push_back(dir("g" + std::to_string(g), std::move(folders)));
        }
        // group keeps the four group folders in order; batchHeads later confirms that each batch
        // starts with one of them.
        auto t = build(std::move(groups), "/data/scan");
        for (int g = 0; g < 4; ++g)
            group.push_back(t["g" + std::to_string(g)]);
        return watch(modelOf(t));
    }

    std::shared_ptr<MainViewModel> watch(std::shared_ptr<MainViewModel> model) {
        // Points the model at the installed tool before any review starts; every model the tests
        // make goes through here.
        model->setClaudeOptions(tool.options());
        // Each triageChanged appends the status text to statuses, which refers to
        // triageStatuses.names.
        triageStatuses.watch(*model, &MainViewModel::triageChanged,
                             [m = model.get()] { return describe(m->triage()); });
        // Counts every safeSetChanged so tests can check how often the marks were written.
        QObject::connect(model.get(), &MainViewModel::safeSetChanged, &context,
                         [this] { ++safeSetWrites; });
        return model;
    }

    // The id on the first line of each batch the model would send now.
    static std::vector<NodeIndex> batchHeads(const MainViewModel& model) {
        std::vector<NodeIndex> heads;
        // With the multiline option ^ matches at any line start, and match() returns the first
        // hit, the id on the batch's first line.
        static const QRegularExpression firstID(QStringLiteral("^\\[(\\d+)\\]"),
                                                QRegularExpression::MultilineOption);
        // Batches with no exclusions, which matches what a review sends while the never-suggest
        // list is empty, as SetUp leaves it.
        for (const TriageBatch& batch :
             Triage::makeBatches(model.tree(), model.policy(), DiskCore::SuggestionExclusions{}))
            heads.push_back(firstID.match(batch.text).captured(1).toInt());
        return heads;
    }

    // The tool only checks that hold exists, so its content is empty.
    void hold() const { tool.writeData(QStringLiteral("hold"), {}); }
    void release(NodeIndex id) const { tool.writeData(QStringLiteral("go-%1").arg(id), {}); }
    void answer(NodeIndex id, const QByteArray& output) const {
        tool.writeData(QStringLiteral("answer-%1").arg(id), output);
    }
    // The pids of the tools started so far for one batch, oldest first.
    std::vector<pid_t> pids(NodeIndex id) const {
        std::vector<pid_t> result;
        // Lines that are not two fields, such as the empty one after the last newline, are
        // skipped.
        for (const QByteArray& line : tool.read(QStringLiteral("pids")).split('\n')) {
            const QList<QByteArray> fields = line.split(' ');
            if (fields.size() == 2 && fields[0].toInt() == id)
                result.push_back(fields[1].toInt());
        }
        return result;
    }
    // times counts runs, so a batch that was run again can be waited for.
    bool started(NodeIndex id, std::size_t times = 1) const { return pids(id).size() >= times; }
    // Looks at every recorded run of these batches, earlier ones included; any one still running
    // gives false.
    bool allGone(const std::vector<NodeIndex>& ids) const {
        for (const NodeIndex id : ids) {
            for (const pid_t pid : pids(id)) {
                if (Testing::processIsRunning(pid))
                    return false;
            }
        }
        return true;
    }
    // Waits, without handling events, until the tools stopped in the
    // background have gone.
    bool toolsEnd(const std::vector<NodeIndex>& ids) const {
        return Testing::waitWithoutEvents([&] { return allGone(ids); });
    }
    // Looks only at each batch's latest run; a batch never started counts as not running.
    bool allRunning(const std::vector<NodeIndex>& ids) const {
        for (const NodeIndex id : ids) {
            const std::vector<pid_t> started = pids(id);
            if (started.empty() || !Testing::processIsRunning(started.back()))
                return false;
        }
        return true;
    }
    // Lets every request end and delivers what the requests handed back.
    void settle() const {
        // Waits until the thread count is back to its value when the fixture was built, then
        // delivers posted events so answers that arrived late show up in the checks that follow.
        EXPECT_TRUE(Testing::threadsBackTo(threadsAtStart));
        Testing::deliverPostedEvents();
    }
    static std::set<NodeIndex> marked(const MainViewModel& model) {
        std::set<NodeIndex> nodes;
        for (const auto& [node, mark] : model.safeSet().marks())
            nodes.insert(node);
        return nodes;
    }

    // Taken when the fixture is built, before any model or request thread exists.
    const int threadsAtStart = Testing::threadCount();
    ClaudeStandIn tool;
    QObject context;
    std::vector<NodeIndex> group;
    SignalRecorder triageStatuses;
    // A reference into triageStatuses, so clearing statuses clears the recorder's list.
    std::vector<std::string>& statuses = triageStatuses.names;
    int safeSetWrites = 0;
};

using Statuses = std::vector<std::string>;

} // namespace

// Lets gtest print a TriageStatus as its describe text in failure messages.
static void PrintTo(const TriageStatus& status, std::ostream* os) {
    *os << describe(status);
}

TEST_F(ReviewTest, StatusEquality) {
    // Equality looks only at the fields of the kind: done and total for running, the failed count
    // for finished, and the message for failed.
    EXPECT_EQ(TriageStatus(), TriageStatus::idle());
    EXPECT_TRUE(TriageStatus::idle().isIdle());
    EXPECT_EQ(TriageStatus::running(1, 4), TriageStatus::running(1, 4));
    EXPECT_NE(TriageStatus::running(1, 4), TriageStatus::running(2, 4));
    EXPECT_NE(TriageStatus::running(1, 4), TriageStatus::running(1, 5));
    EXPECT_NE(TriageStatus::finished(0), TriageStatus::idle());
    EXPECT_NE(TriageStatus::finished(0), TriageStatus::finished(1));
    EXPECT_EQ(TriageStatus::failed("x"), TriageStatus::failed("x"));
    EXPECT_NE(TriageStatus::failed("x"), TriageStatus::failed("y"));
    // Another case's leftover fields do not count.
    TriageStatus finished = TriageStatus::finished(2);
    finished.done = 7;
    EXPECT_EQ(finished, TriageStatus::finished(2));
}

TEST_F(ReviewTest, AReviewWithoutCandidatesFinishesAtOnceAndEmptiesTheMarks) {
    auto t =
        build({dir("small", {dir("cache", {file("x", 10 * MiB)})}), file("y", 5)}, "/data/scan");
    const NodeIndex small = t["small"];
    const auto model = watch(modelOf(t));
    EXPECT_EQ(model->triage(), TriageStatus::idle());
    EXPECT_EQ(model->advisor(), std::nullopt);
    // A mark is set first so the test can see the review clear it.
    model->setSafeSet(marksOn(*model, {small}));
    ASSERT_FALSE(model->hatchedKeys().empty());
    // Reset here so only writes caused by startTriage are counted.
    safeSetWrites = 0;

    model->startTriage();
    // Without candidates the status goes straight from idle to finished 0, with no running status
    // in between.
    EXPECT_EQ(model->triage(), TriageStatus::finished(0));
    EXPECT_EQ(statuses, Statuses{"finished 0"});
    // The single write is the emptying of the marks.
    EXPECT_EQ(safeSetWrites, 1);
    EXPECT_TRUE(model->safeSet().isEmpty());
    EXPECT_TRUE(model->hatchedKeys().empty());
    settle();
    // No pids file was written, so no tool ran.
    EXPECT_TRUE(tool.read(QStringLiteral("pids")).isEmpty());
}

TEST_F(ReviewTest, CountsAnsweredAndFailedBatchesAndMarksAsItGoes) {
    struct Case {
        const char* name;
        std::vector<int> failing; // batch positions whose answer is unreadable
        Statuses end;
    } cases[] = {
        {"one batch fails", {2}, {"finished 1"}},
        {"every batch fails",
         {0, 1, 2, 3},
         {"failed Claude couldn’t review the folders. Try again in a moment."}},
        {"none fails", {}, {"finished 0"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        group.clear();
        statuses.clear();
        const auto model = makeModel();
        const std::vector<NodeIndex> heads = batchHeads(*model);
        ASSERT_EQ(heads, group);
        // Answer files left by an earlier case would change this case's results, so they are
        // removed.
        for (const NodeIndex head : heads)
            QFile::remove(tool.homePath(QStringLiteral("answer-%1").arg(head)));
        for (const int position : c.failing)
            answer(heads[static_cast<std::size_t>(position)], "not json");
        safeSetWrites = 0;

        model->startTriage();
        // The first running status is set before startTriage returns.
        EXPECT_EQ(model->triage(), TriageStatus::running(0, 4));
        ASSERT_TRUE(waitFor([&] { return !model->triage().isRunning(); }));
        // Each batch counts as one step, failed ones included, then comes the end status; when all
        // four fail, the review fails instead of finishing.
        Statuses expected = {"running 0/4", "running 1/4", "running 2/4", "running 3/4",
                             "running 4/4"};
        expected.insert(expected.end(), c.end.begin(), c.end.end());
        EXPECT_EQ(statuses, expected);

        // Each answered batch marked its group folder, hatched on the chart.
        std::set<NodeIndex> expectedMarks;
        for (std::size_t i = 0; i < heads.size(); ++i) {
            if (std::ranges::find(c.failing, static_cast<int>(i)) == c.failing.end())
                expectedMarks.insert(heads[i]);
        }
        EXPECT_EQ(marked(*model), expectedMarks);
        // One write when the review starts and clears the marks, then one per answered batch: with
        // one batch failing, 1 + 4 - 1 = 4.
        EXPECT_EQ(safeSetWrites, 1 + 4 - static_cast<int>(c.failing.size()));
        for (const NodeIndex head : heads)
            EXPECT_EQ(model->hatchedKeys().contains(head), expectedMarks.contains(head)) << head;
    }
}

TEST_F(ReviewTest, ASignInFailureEndsTheReviewWithItsText) {
    hold();
    const auto model = makeModel();
    // Only the first batch answers with the sign-in error.
    answer(group[0], signedOut);
    model->startTriage();
    ASSERT_TRUE(
        waitFor([&] { return started(group[0]) && started(group[1]) && started(group[2]); }));
    release(group[1]); // one answered batch first
    // The second batch answers first, so progress reaches 1/4 and its mark is kept.
    ASSERT_TRUE(waitFor([&] { return model->triage() == TriageStatus::running(1, 4); }));
    release(group[0]);
    ASSERT_TRUE(waitFor([&] { return !model->triage().isRunning(); }));
    // The sign-in error ends the whole review, with advice first and the tool's text after a blank
    // line.
    EXPECT_EQ(model->triage(),
              TriageStatus::failed(QStringLiteral(
                  "Claude Code isn’t signed in. Run `claude` in a terminal and use "
                  "/login, then try again.\n\nInvalid API key · Please run /login")));
    // The other running tools have been ended by the time the review has failed.
    EXPECT_TRUE(allGone(group));
    EXPECT_EQ(marked(*model), std::set<NodeIndex>{group[1]});
}

TEST_F(ReviewTest, StoppingEndsTheToolsAndKeepsTheMarks) {
    for (const bool withMark : {true, false}) {
        SCOPED_TRACE(withMark ? "with a mark" : "without marks");
        group.clear();
        statuses.clear();
        // Each pass starts with a fresh pids file so runs from the previous pass do not count.
        QFile::remove(tool.homePath(QStringLiteral("pids")));
        hold();
        const auto model = makeModel();
        model->startTriage();
        ASSERT_TRUE(
            waitFor([&] { return started(group[0]) && started(group[1]) && started(group[2]); }));
        if (withMark) {
            release(group[0]);
            ASSERT_TRUE(waitFor([&] { return model->triage() == TriageStatus::running(1, 4); }));
        }
        model->stopTriage();
        // A stop after one answer reports finished 0; a stop before any answer returns to idle.
        EXPECT_EQ(model->triage(), withMark ? TriageStatus::finished(0) : TriageStatus::idle());
        EXPECT_TRUE(toolsEnd(group));
        EXPECT_EQ(marked(*model), withMark ? std::set<NodeIndex>{group[0]} : std::set<NodeIndex>{});
        // The fourth batch may have taken the first one's place before the stop.
        const std::size_t fourthRuns = pids(group[3]).size();

        // Nothing of the stopped review arrives or starts later; stopping again
        // changes nothing.
        const std::size_t written = statuses.size();
        for (const NodeIndex head : group)
            release(head);
        model->stopTriage();
        settle();
        EXPECT_EQ(statuses.size(), written);
        // No new run of the fourth batch starts after the stop.
        EXPECT_EQ(pids(group[3]).size(), fourthRuns);
        // Leftover go files would free the next pass's tools at once, so they are removed.
        for (const NodeIndex head : group)
            QFile::remove(tool.homePath(QStringLiteral("go-%1").arg(head)));
    }

    // Stopping a review that is not running writes nothing.
    const auto model = makeModel();
    statuses.clear();
    model->stopTriage();
    EXPECT_TRUE(statuses.empty());
    EXPECT_EQ(model->triage(), TriageStatus::idle());
}

TEST_F(ReviewTest, StartingAgainReplacesTheRunningReview) {
    hold();
    const auto model = makeModel();
    model->startTriage();
    ASSERT_TRUE(
        waitFor([&] { return started(group[0]) && started(group[1]) && started(group[2]); }));
    release(group[0]);
    ASSERT_TRUE(waitFor([&] { return marked(*model) == std::set<NodeIndex>{group[0]}; }));

    // The old review's answer for the second batch is in and waits in the
    // queue when the review is replaced; it must not reach the new one. Its
    // request's thread ends once the answer is queued; two requests still run.
    release(group[1]);
    ASSERT_TRUE(Testing::threadsBackTo(threadsAtStart + 2));
    // Every batch of the new review answers with no items, so any mark seen afterwards would have
    // come from the old review.
    for (const NodeIndex head : group)
        answer(head, noItems);
    statuses.clear();

    model->startTriage();
    // Starting again clears the marks and hatching at once, including the old review's first mark.
    EXPECT_TRUE(model->safeSet().isEmpty());
    EXPECT_TRUE(model->hatchedKeys().empty());
    EXPECT_EQ(model->triage(), TriageStatus::running(0, 4));
    for (const NodeIndex head : group)
        release(head);
    ASSERT_TRUE(waitFor([&] { return !model->triage().isRunning(); }));
    // Exactly four progress steps: the old second answer still waiting in the queue is not
    // counted.
    EXPECT_EQ(statuses, (Statuses{"running 0/4", "running 1/4", "running 2/4", "running 3/4",
                                  "running 4/4", "finished 0"}));
    EXPECT_TRUE(model->safeSet().isEmpty());
    EXPECT_TRUE(toolsEnd(group)); // the replaced review's too
}

TEST_F(ReviewTest, ReleasingTheModelEndsTheReviewAndItsTools) {
    hold();
    auto model = makeModel();
    model->startTriage();
    ASSERT_TRUE(
        waitFor([&] { return started(group[0]) && started(group[1]) && started(group[2]); }));
    release(group[0]); // an answer on its way when the model goes
    // Dropping the only reference destroys the model while its requests are still running.
    model.reset();
    EXPECT_TRUE(toolsEnd(group));
    for (const NodeIndex head : group)
        release(head);
    settle();
    // The fourth batch never starts, even after the held tools are released.
    EXPECT_FALSE(started(group[3]));
}

TEST_F(ReviewTest, StoppingOrReleasingNeverWaitsForToolsThatIgnoreTermination) {
    enum class Action { stop, dropModel };
    for (const Action action : {Action::stop, Action::dropModel}) {
        SCOPED_TRACE(action == Action::stop ? "stop" : "release");
        group.clear();
        statuses.clear();
        QFile::remove(tool.homePath(QStringLiteral("pids")));
        // The tools end only when the test lets them answer.
        tool.install(ClaudeStandIn::ignoringTermination(reviewTool));
        hold();
        auto model = makeModel();
        // Options without kill, so a stop cannot end the tools and the model must not wait for
        // them either.
        model->setClaudeOptions(tool.optionsWithoutKill());
        model->startTriage();
        ASSERT_TRUE(
            waitFor([&] { return started(group[0]) && started(group[1]) && started(group[2]); }));
        const std::vector<NodeIndex> running(group.begin(), group.begin() + 3);

        if (action == Action::stop)
            model->stopTriage();
        else
            model.reset();
        // The call has returned while all three tools are still running.
        EXPECT_TRUE(allRunning(running));
        // The event loop goes on while the tools are still there.
        EXPECT_TRUE(Testing::holdsWhenAPostedCallRuns([&] { return allRunning(running); }));

        for (const NodeIndex head : group)
            release(head);
        EXPECT_TRUE(toolsEnd(group));
        settle();
        // Their answers went nowhere, and no other batch started.
        EXPECT_EQ(statuses, (action == Action::stop ? Statuses{"running 0/4", "idle"}
                                                    : Statuses{"running 0/4"}));
        EXPECT_FALSE(started(group[3]));
        if (model) {
            EXPECT_TRUE(model->safeSet().isEmpty());
        }
        for (const NodeIndex head : group)
            QFile::remove(tool.homePath(QStringLiteral("go-%1").arg(head)));
    }
}

TEST_F(ReviewTest, ReadersMayStopReplaceOrReleaseAsTheFirstMarksArrive) {
    enum class Action { stop, restart, release };
    for (const Action action : {Action::stop, Action::restart, Action::release}) {
        SCOPED_TRACE(static_cast<int>(action));
        group.clear();
        statuses.clear();
        std::shared_ptr<MainViewModel> holder = makeModel();
        MainViewModel* const model = holder.get();
        bool acted = false;
        // Acts once, on the first write that holds a mark; the write that empties the marks at
        // start is skipped.
        QObject::connect(model, &MainViewModel::safeSetChanged, model, [&] {
            if (acted || model->safeSet().isEmpty())
                return;
            acted = true;
            if (action == Action::stop)
                model->stopTriage();
            else if (action == Action::restart) {
                // The new review's answers wait until the old one's are counted.
                hold();
                model->startTriage();
            } else
                holder.reset();
        });
        model->startTriage();
        ASSERT_TRUE(waitFor([&] { return acted; }));
        if (action == Action::release) {
            // The handler dropped the only reference, so the model is gone.
            EXPECT_FALSE(holder);
        } else {
            // The answer that led to the change is not counted afterwards.
            EXPECT_EQ(statuses, (Statuses{"running 0/4",
                                          action == Action::stop ? "finished 0" : "running 0/4"}));
            if (action == Action::restart) {
                QFile::remove(tool.homePath(QStringLiteral("hold")));
                EXPECT_TRUE(waitFor([&] { return !model->triage().isRunning(); }));
                EXPECT_EQ(model->triage(), TriageStatus::finished(0));
                // Four batches, each with the default answer marking its group folder, give four
                // marks.
                EXPECT_EQ(model->safeSet().count(), 4);
            }
            holder.reset();
        }
        settle();
        EXPECT_TRUE(allGone(group));
    }
}

TEST_F(ReviewTest, AnAnswerBecomesMarksOnlyWhereTheSafeSetAcceptsThem) {
    auto t = build({dir("caches", {dir("app", {file("x", 10)}), dir("web", {file("y", 10)})}),
                    dir("kept", {file("z", 10)}), dir("other", {file("w", 10)}), file("f", 10)},
                   "/data/scan");
    const NodeIndex caches = t["caches"], app = t["caches/app"], web = t["caches/web"],
                    kept = t["kept"], other = t["other"];
    const auto model = watch(modelOf(t));
    // The never-suggest entry excludes kept even though allowed lists it.
    NeverSuggestStore::shared().add(QStringLiteral("/data/scan/kept"));
    // allowed stands for the folders the batches named; other is left out of it.
    const std::unordered_set<NodeIndex> allowed{caches, app, web, kept};
    auto item = [](qint64 id, const char* confidence = "high") {
        return TriageItem{id, QStringLiteral("cache"), QStringLiteral("r"),
                          QString::fromLatin1(confidence)};
    };
    SignalLog log(*model);

    // Only app becomes a mark: 2^31 and -2^31 - 1 lie outside the 32-bit range, other and 0 are
    // not in allowed, kept is on the never-suggest list, and web has low confidence.
    model->applyTriageAnswer({item(app), item(qint64{1} << 31), item(-(qint64{1} << 31) - 1),
                              item(other), item(kept), item(web, "low"), item(0)},
                             allowed);
    EXPECT_EQ(marked(*model), std::set<NodeIndex>{app});
    // The accepted items are written in one go: one safeSetChanged, then one hatchedKeysChanged.
    EXPECT_EQ(log.names, (std::vector<std::string>{"safeSet", "hatchedKeys"}));
    const DiskCore::SafeMark mark = model->safeSet().marks().at(app);
    EXPECT_EQ(mark, (DiskCore::SafeMark{app, "cache", "r", "high"}));

    // The parent replaces the mark inside it; a mark inside a marked folder
    // is already covered.
    model->applyTriageAnswer({item(caches), item(web)}, allowed);
    EXPECT_EQ(marked(*model), std::set<NodeIndex>{caches});
    // web stays hatched although only caches is marked, so hatching includes nodes inside a marked
    // folder.
    EXPECT_TRUE(model->hatchedKeys().contains(caches));
    EXPECT_TRUE(model->hatchedKeys().contains(web));

    // An answer that adds nothing still writes the marks and the hatching.
    log.clear();
    model->applyTriageAnswer({}, allowed);
    EXPECT_EQ(log.names, (std::vector<std::string>{"safeSet", "hatchedKeys"}));
}
