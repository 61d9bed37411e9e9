#include "model/TriageRunner.h"

#include "model/MainThreadHandOff.h"
#include "platform/ThreadReaper.h"

#include <QMetaObject>
#include <QPointer>

#include <algorithm>

TriageRunner::TriageRunner(std::vector<TriageBatch> batches, ClaudeCLI::Options options,
                           QObject* parent)
    : QObject(parent), batches_(std::move(batches)), options_(std::move(options)) {}

TriageRunner::~TriageRunner() {
    stop();
}

void TriageRunner::start() {
    if (state_ != State::idle)
        return;
    state_ = State::running;
    if (batches_.empty()) {
        QMetaObject::invokeMethod(
            this,
            [this] {
                if (state_ == State::running)
                    finish(std::nullopt);
            },
            Qt::QueuedConnection);
        return;
    }
    while (running_.size() < static_cast<std::size_t>(Triage::concurrentRequests) &&
           next_ < batches_.size())
        startNext();
}

void TriageRunner::stop() {
    if (state_ == State::idle || state_ == State::running || state_ == State::ending)
        state_ = State::over;
    // Each request ends its tool before its thread returns; nobody waits here.
    for (Request& request : running_)
        Platform::ThreadReaper::reap(std::move(request.thread));
    running_.clear();
}

void TriageRunner::startNext() {
    const qint64 index = static_cast<qint64>(next_++);
    Request request{index, {}};
    // The thread may outlive the runner: it holds its own batch and options,
    // and hands its outcome over only while the runner exists.
    request.thread = std::jthread([batch = batches_[static_cast<std::size_t>(index)],
                                   options = options_, index,
                                   runner = QPointer(this)](std::stop_token stop) {
        handToMainThread(runner, [index, outcome = Triage::askClaude(batch, index, stop, options)](
                                     TriageRunner& self) mutable {
            self.requestEnded(index, std::move(outcome));
        });
    });
    running_.push_back(std::move(request));
}

void TriageRunner::requestEnded(qint64 index, std::variant<TriageEvent, ClaudeFailure> outcome) {
    if (state_ != State::running && state_ != State::ending)
        return;
    // The request's thread has nothing left to do but return.
    std::erase_if(running_, [index](const Request& request) { return request.index == index; });

    if (state_ == State::running) {
        if (auto* event = std::get_if<TriageEvent>(&outcome)) {
            const QPointer<TriageRunner> alive(this);
            emit this->event(*event);
            if (!alive || state_ != State::running)
                return;
            if (next_ < batches_.size())
                startNext();
        } else {
            // A failure that ends the review: it ends once the others are gone.
            state_ = State::ending;
            ClaudeFailure& failure = std::get<ClaudeFailure>(outcome);
            if (!std::holds_alternative<ClaudeCancelled>(failure))
                ending_ = std::move(failure);
            for (Request& request : running_)
                request.thread.request_stop();
        }
    }
    // While ending, the stopped requests' events and failures are dropped.
    if (running_.empty()) {
        if (state_ == State::running)
            finish(std::nullopt);
        else if (ending_)
            finish(ending_);
        else
            state_ = State::over; // cancelled: never shown
    }
}

void TriageRunner::finish(std::optional<ClaudeFailure> failure) {
    state_ = State::over;
    emit finished(TriageEnd{std::move(failure)});
}
