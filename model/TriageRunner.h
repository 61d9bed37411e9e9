#pragma once

#include "model/ClaudeCLI.h"
#include "model/Triage.h"

#include <QObject>

#include <optional>
#include <thread>
#include <vector>

// How a review ended: with no failure once every batch has had its event,
// else with the failure that ended it early (never a cancellation). A struct,
// since Qt's meta-types cannot hold a std::variant directly.
struct TriageEnd {
    std::optional<ClaudeFailure> failure;
    bool operator==(const TriageEnd&) const = default;
};

// Runs the batches of one AI review: at most three `claude` requests at a
// time, started in batch order as others end, each on a worker thread of its
// own. Lives on the thread that creates it (the main thread) and reports
// there, in the order in which the requests finish:
// - event() once per finished batch (batchDone or batchFailed);
// - finished() once at the end: with no failure after every batch has had its
//   event, or with a failure that ends the review (notLoggedIn, notInstalled,
//   a work folder that cannot be used): the other requests are then stopped,
//   later batches never start, and finished() follows once their tools are
//   gone.
// A cancellation that the runner did not ask for ends the review silently too.
// stop() and the destructor end the review silently (no further signal) and
// return at once: the requests still running end their tools in the
// background, where Platform::ThreadReaper joins their threads, and hold
// nothing of the runner.
class TriageRunner : public QObject {
    Q_OBJECT

public:
    explicit TriageRunner(std::vector<TriageBatch> batches, ClaudeCLI::Options options = {},
                          QObject* parent = nullptr);
    ~TriageRunner() override;

    // Starts the first requests; an empty review finishes at once (the signal
    // arrives from the event loop). Only the first call has an effect.
    void start();
    void stop();
    bool isRunning() const { return state_ == State::running || state_ == State::ending; }

signals:
    void event(const TriageEvent& event);
    void finished(const TriageEnd& end);

private:
    enum class State { idle, running, ending, over };
    struct Request {
        qint64 index;
        std::jthread thread;
    };

    void startNext();
    void requestEnded(qint64 index, std::variant<TriageEvent, ClaudeFailure> outcome);
    void finish(std::optional<ClaudeFailure> failure);

    const std::vector<TriageBatch> batches_;
    const ClaudeCLI::Options options_;
    State state_ = State::idle;
    std::size_t next_ = 0;
    std::vector<Request> running_;
    std::optional<ClaudeFailure> ending_;
};
