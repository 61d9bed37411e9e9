#include "tests/model/ClaudeStandIn.h"
#include "tests/model/ModelFixture.h"
#include "tests/support/SignalRecorder.h"
#include "tests/support/Waiting.h"

#include <QDir>
#include <QThread>

using namespace TestTree;
using namespace std::chrono_literals;
using DiskCore::NodeIndex;
using Phase = AdvisorState::Phase;

namespace {

// A stand-in for advice requests. It takes the node's name from the "Path:"
// line of the description, notes every call and then its pid (whole, so a
// test that sees the pid knows the call is noted), and waits for go-NAME
// while the file "hold" exists. It answers answer-NAME when the test wrote
// one, else advice whose `what` is the name and the call's number.
const char* const adviceTool = R"(input=$(cat)
name=$(printf '%s\n' "$input" | sed -n 's|^Path: .*/||p' | head -n 1)
echo "$name" >> "$HOME/calls"
echo $$ > "$HOME/pid.new-$name"; mv "$HOME/pid.new-$name" "$HOME/pid-$name"
while [ -e "$HOME/hold" ] && [ ! -e "$HOME/go-$name" ]; do sleep 0.02; done
if [ -e "$HOME/answer-$name" ]; then cat "$HOME/answer-$name"; exit 0; fi
n=$(grep -c . "$HOME/calls")
printf '{"is_error":false,"structured_output":{"what":"%s %s","owner":"o","verdict":"safe","consequences":"c","recreated":"r","advice":"a","confidence":"high"}}' "$name" "$n")";

// Builds the advice that adviceTool prints when it has no answer file. Every field is fixed except
// `what`, which is the node's name and the call's number, such as "alpha 1".
FolderAdvice adviceAbout(const QString& what) {
    return FolderAdvice{what,
                        QStringLiteral("o"),
                        FolderAdvice::Verdict::safe,
                        QStringLiteral("c"),
                        QStringLiteral("r"),
                        QStringLiteral("a"),
                        FolderAdvice::Confidence::high};
}

// Gives the text that the recorder stores and PrintTo shows: "none" when no sheet is shown,
// otherwise the node index followed by "loading", "done <what>" or "failed <message>".
std::string describe(const std::optional<AdvisorState>& state) {
    if (!state)
        return "none";
    const std::string node = std::to_string(state->node) + " ";
    switch (state->phase.kind) {
    case Phase::Kind::done:
        return node + "done " + state->phase.advice.what.toStdString();
    case Phase::Kind::failed:
        return node + "failed " + state->phase.message.toStdString();
    case Phase::Kind::loading:
        return node + "loading";
    }
    return node;
}

class AdvisorTest : public ModelTest {
protected:
    // Each test starts with adviceTool; a test may install another body later, and the next run
    // uses that body.
    AdvisorTest() { tool.install(adviceTool); }

    // /data/scan with two folders, a file and the hidden-space node.
    std::shared_ptr<MainViewModel> makeModel() {
        // The synthetic hidden-space node has no path on disk, so the model must refuse to ask
        // about it.
        auto t = build({dir("alpha", {file("x", 500)}), dir("beta", {file("y", 300)}),
                        file("gamma", 100), synthetic("Hidden & System", 50)},
                       "/data/scan");
        alpha = t["alpha"];
        beta = t["beta"];
        gamma = t["gamma"];
        hidden = t["Hidden & System"];
        auto model = modelOf(t);
        model->setClaudeOptions(tool.options());
        // Because this runs after every signal, `states` holds the whole sequence of shown states
        // and not just the last one.
        advisorStates.watch(*model, &MainViewModel::advisorChanged,
                            [m = model.get()] { return describe(m->advisor()); });
        return model;
    }

    // From now on each tool run waits until its go-NAME file exists.
    void hold() const { tool.writeData(QStringLiteral("hold"), {}); }
    // Lets the held run for NAME go on; this has no effect unless hold() was called.
    void release(const QString& name) const { tool.writeData("go-" + name, {}); }
    // The tool writes its pid to a temporary file and then moves it, so the file only exists once
    // the pid is complete.
    bool started(const QString& name) const { return tool.exists("pid-" + name); }
    bool toolEnded(const QString& name) const { return tool.recordedProcessEnds("pid-" + name); }
    // Gives one entry per tool run, in the order the runs started; the tool's answer number is
    // this count.
    QStringList calls() const {
        return QString::fromUtf8(tool.read(QStringLiteral("calls")))
            .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }
    // Lets every request end and delivers what the requests handed back.
    void settle() const {
        // The threads must end first so that every answer is already posted; only then does
        // delivery hand all of them to the model.
        EXPECT_TRUE(Testing::threadsBackTo(threadsAtStart));
        Testing::deliverPostedEvents();
    }

    // Taken when the fixture is built, before any request, so that settle() can tell when every
    // request thread has ended.
    const int threadsAtStart = Testing::threadCount();
    ClaudeStandIn tool;
    SignalRecorder advisorStates;
    std::vector<std::string>& states = advisorStates.names;
    NodeIndex alpha = 0, beta = 0, gamma = 0, hidden = 0;
};

} // namespace

// Shows advisor states as text when a comparison fails.
static void PrintTo(const AdvisorState& state, std::ostream* os) {
    *os << describe(state);
}

// States expected here: loading, done alpha 1, then the kept answer shown again without a call
// (3), then loading and done alpha 2 (5). gamma is the third call, which makes it "gamma 3".
TEST_F(AdvisorTest, AnswersAreKeptPerNodeAndAskAgainRepeatsTheRequest) {
    const auto model = makeModel();
    const std::string a = std::to_string(alpha) + " ";
    model->askAI(alpha, false);
    EXPECT_EQ(states, (std::vector<std::string>{a + "loading"}));
    ASSERT_TRUE(waitFor([&] { return states.size() == 2; }));
    EXPECT_EQ(model->advisor(), (AdvisorState{alpha, Phase::done(adviceAbout("alpha 1"))}));

    // Asked again: the kept answer at once, no request.
    model->askAI(alpha, false);
    EXPECT_EQ(states.back(), a + "done alpha 1");
    settle();
    EXPECT_EQ(calls(), QStringList{"alpha"});

    // Ask Again: loading first, then the new answer.
    model->askAI(alpha, true);
    EXPECT_EQ(states.back(), a + "loading");
    ASSERT_TRUE(waitFor([&] { return states.back() == a + "done alpha 2"; }));
    EXPECT_EQ(states.size(), 5u);
    EXPECT_EQ(calls(), (QStringList{"alpha", "alpha"}));

    // Files are asked about too; the newest answer is the one kept.
    model->askAI(gamma, false);
    ASSERT_TRUE(waitFor([&] { return model->advisor()->phase.kind == Phase::Kind::done; }));
    EXPECT_EQ(model->advisor()->phase.advice.what, "gamma 3");
    model->askAI(alpha, false);
    // Switching back to alpha shows its newest kept answer at once, with no new call.
    EXPECT_EQ(model->advisor()->phase.advice.what, "alpha 2");
}

// Tests four nodes: beta after it is removed, the hidden node with no path, and the out-of-range
// indices -1 and count(). With both values of the second argument, none may change the sheet, emit
// a signal or run the tool.
TEST_F(AdvisorTest, NodesWithoutALiveItemAreNotAskedAbout) {
    const auto model = makeModel();
    ASSERT_FALSE(model->tree().path(hidden));
    model->tree().remove(std::vector<NodeIndex>{beta});
    for (const NodeIndex node :
         std::vector<NodeIndex>{beta, hidden, -1, static_cast<NodeIndex>(model->tree().count())}) {
        model->askAI(node, false);
        model->askAI(node, true);
        EXPECT_EQ(model->advisor(), std::nullopt) << node;
    }
    settle();
    EXPECT_TRUE(states.empty());
    EXPECT_TRUE(calls().isEmpty());
}

// The requests are held, so each one is still running when the sheet moves on and has to be
// stopped.
TEST_F(AdvisorTest, AnotherNodeOrDismissingEndsTheRunningRequestWithoutATrace) {
    hold();
    const auto model = makeModel();
    model->askAI(alpha, false);
    ASSERT_TRUE(waitFor([&] { return started("alpha"); }));

    model->askAI(beta, false);
    EXPECT_EQ(model->advisor(), (AdvisorState{beta, Phase::loading()}));
    EXPECT_TRUE(toolEnded("alpha"));
    ASSERT_TRUE(waitFor([&] { return started("beta"); }));

    // Dismissing records "none" and stops beta's run as well.
    model->dismissAdvisor();
    EXPECT_EQ(model->advisor(), std::nullopt);
    EXPECT_TRUE(toolEnded("beta"));
    settle();
    EXPECT_EQ(states, (std::vector<std::string>{std::to_string(alpha) + " loading",
                                                std::to_string(beta) + " loading", "none"}));

    // Nothing was kept: asking again is a new request.
    release("alpha");
    model->askAI(alpha, false);
    EXPECT_EQ(model->advisor(), (AdvisorState{alpha, Phase::loading()}));
    ASSERT_TRUE(waitFor([&] { return states.back() == std::to_string(alpha) + " done alpha 3"; }));
}

// Runs once for dismissing and once for asking about another node. A fresh model, a cleared record
// and an empty calls file make numbering start again at 1.
TEST_F(AdvisorTest, AnAnswerThatArrivesAfterTheSheetMovedOnIsKeptButNotShown) {
    for (const bool dismiss : {true, false}) {
        SCOPED_TRACE(dismiss ? "dismissed" : "asked about another node");
        const auto model = makeModel();
        states.clear();
        tool.writeData(QStringLiteral("calls"), {});
        hold();
        // Releasing alpha ahead of time lets its run answer at once in spite of the hold.
        release("alpha");
        model->askAI(alpha, false);
        // The answer is in and waits in the queue when the sheet moves on.
        ASSERT_TRUE(Testing::threadsBackTo(threadsAtStart));
        if (dismiss)
            model->dismissAdvisor();
        else
            model->askAI(beta, false);
        const std::optional<AdvisorState> shown = model->advisor();
        Testing::deliverPostedEvents(); // the queued answer
        EXPECT_EQ(model->advisor(), shown);
        // Two states only: alpha loading, then either "none" or beta loading; the late answer adds
        // no state.
        EXPECT_EQ(states.size(), 2u);

        model->askAI(alpha, false);
        // The late answer was kept: it is shown at once, and the count below shows that the tool
        // ran just once for alpha.
        EXPECT_EQ(model->advisor(), (AdvisorState{alpha, Phase::done(adviceAbout("alpha 1"))}));
        EXPECT_EQ(calls().count(QStringLiteral("alpha")), 1);
        // Removing these files gives the next pass the same starting files; once "hold" is gone,
        // any run still held can finish.
        QFile::remove(tool.homePath(QStringLiteral("pid-alpha")));
        QFile::remove(tool.homePath(QStringLiteral("hold")));
    }
}

// Each case installs a failing tool and checks the exact text of the failed state. Stderr is shown
// trimmed; a silent exit shows its code. An is_error answer gets the sign-in hint before its text,
// and unparsable output is shown with its trailing newline.
TEST_F(AdvisorTest, AFailedRequestShowsTheErrorsOwnText) {
    struct Case {
        const char* name;
        std::string body; // the tool; empty: no tool at all
        QString shown;
        // The default time-out would make the 60-second sleep take too long.
        bool timesOut = false; // only this tool gets a short time-out
    } cases[] = {
        {"error output", "cat > /dev/null; echo '  disk quota exceeded ' >&2; exit 3",
         QStringLiteral("disk quota exceeded")},
        {"silent exit", "cat > /dev/null; exit 7",
         QStringLiteral("Claude Code exited with code 7.")},
        {"signed out",
         R"(cat > /dev/null; printf '{"is_error":true,"result":"Invalid API key · Please run /login"}')",
         QStringLiteral("Claude Code isn’t signed in. Run `claude` in a terminal and use /login, "
                        "then try again.\n\nInvalid API key · Please run /login")},
        {"unreadable answer", "cat > /dev/null; echo 'not json'",
         QStringLiteral("Couldn’t read Claude’s answer.\n\nnot json\n")},
        {"no answer in time", "cat > /dev/null; sleep 60",
         QStringLiteral("Claude didn’t answer in time. Try again in a moment."), true},
        {"not installed", "", ClaudeCLIError::notInstalled().localizedDescription()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.body.empty()) {
            if (ClaudeStandIn::realToolAtSystemPlaces())
                continue; // it could be run; never risk that
            QFile::remove(tool.homePath(QStringLiteral(".local/bin/claude")));
        } else {
            tool.install(c.body);
        }
        const auto model = makeModel();
        if (c.timesOut)
            model->setClaudeOptions(tool.options(700ms));
        model->askAI(alpha, false);
        ASSERT_TRUE(waitFor([&] { return !model->advisor()->phase.isLoading(); }));
        EXPECT_EQ(model->advisor(), (AdvisorState{alpha, Phase::failed(c.shown)}));
    }

    // Asking again after a failure makes a new request.
    tool.install(adviceTool);
    // The failing tool does not write to the calls file, so the working run that follows is still
    // numbered 1.
    const auto model = makeModel();
    tool.install("cat > /dev/null; exit 1");
    model->askAI(alpha, false);
    ASSERT_TRUE(waitFor([&] { return !model->advisor()->phase.isLoading(); }));
    tool.install(adviceTool);
    model->askAI(alpha, false);
    // A failure is not kept: the second ask starts loading again rather than showing the error.
    EXPECT_TRUE(model->advisor()->phase.isLoading());
    ASSERT_TRUE(waitFor([&] { return !model->advisor()->phase.isLoading(); }));
    EXPECT_EQ(model->advisor()->phase.advice.what, "alpha 1");
}

// Both tools are held and alpha's run is stopped by the switch to beta, so releasing the model
// must end beta's run too.
TEST_F(AdvisorTest, ReleasingTheModelEndsItsRequestsAndLeavesNothingRunning) {
    hold();
    auto model = makeModel();
    model->askAI(alpha, false);
    ASSERT_TRUE(waitFor([&] { return started("alpha"); }));
    model->askAI(beta, false); // alpha's request is stopped, beta's runs
    ASSERT_TRUE(waitFor([&] { return started("beta"); }));
    const QThread* const mainThread = QThread::currentThread();
    model.reset();
    EXPECT_EQ(QThread::currentThread(), mainThread);
    // The tools end in the background.
    EXPECT_TRUE(toolEnded(QStringLiteral("alpha")));
    EXPECT_TRUE(toolEnded(QStringLiteral("beta")));
    // The outcomes posted find no model.
    settle();
    // Only the two loading states were recorded: results posted after the release reach no model
    // and emit nothing.
    EXPECT_EQ(states.size(), 2u);
}

// The tool ignores termination and the options send no kill, so after each way of letting go, the
// tool keeps running until the test releases it.
TEST_F(AdvisorTest, LettingGoOfARequestNeverWaitsForAToolThatIgnoresTermination) {
    enum class Action { dismiss, askAnother, dropModel };
    for (const Action action : {Action::dismiss, Action::askAnother, Action::dropModel}) {
        SCOPED_TRACE(static_cast<int>(action));
        // Clears what earlier passes left, so that started() and the go files reflect only this
        // pass.
        for (const char* file : {"pid-alpha", "pid-beta", "go-alpha", "go-beta"})
            QFile::remove(tool.homePath(QString::fromLatin1(file)));
        // The tool ends only when the test lets it answer.
        tool.install(ClaudeStandIn::ignoringTermination(adviceTool));
        hold();
        auto model = makeModel();
        model->setClaudeOptions(tool.optionsWithoutKill());
        model->askAI(alpha, false);
        ASSERT_TRUE(waitFor([&] { return started("alpha"); }));
        // The tool writes its own shell pid ($$) to this file.
        const pid_t pid = tool.read(QStringLiteral("pid-alpha")).trimmed().toInt();

        if (action == Action::dismiss)
            model->dismissAdvisor();
        else if (action == Action::askAnother)
            model->askAI(beta, false);
        else
            model.reset();
        // The process is still running, so letting go returned without waiting for the tool.
        EXPECT_TRUE(Testing::processIsRunning(pid));
        // The event loop goes on while the tool is still there.
        EXPECT_TRUE(
            Testing::holdsWhenAPostedCallRuns([pid] { return Testing::processIsRunning(pid); }));

        release(QStringLiteral("alpha"));
        EXPECT_TRUE(toolEnded(QStringLiteral("alpha")));
        // Only this action started a beta run, which must also be released so that settle() sees
        // every thread end.
        if (action == Action::askAnother) {
            ASSERT_TRUE(waitFor([&] { return started("beta"); }));
            release(QStringLiteral("beta"));
            EXPECT_TRUE(toolEnded(QStringLiteral("beta")));
        }
        settle();
        QFile::remove(tool.homePath(QStringLiteral("hold")));
    }
}
