// "Ask AI: What Is This?" and the AI review of the largest folders.
#include "model/MainViewModel.h"

#include "model/MainThreadHandOff.h"
#include "model/NeverSuggestStore.h"
#include "model/NodeDescription.h"

#include <algorithm>
#include <limits>

using DiskCore::NodeIndex;

namespace {

// The status text triageEnded shows when the runner reports no failure of its own but every batch
// failed, as with 3 failed of 3 in total.
const QString allBatchesFailed =
    QStringLiteral("Claude couldn’t review the folders. Try again in a moment.");

} // namespace

// Read afresh from the never-suggest store at each call, so a folder added while a review runs
// already counts for the next batch answer.
DiskCore::SuggestionExclusions MainViewModel::exclusions() const {
    std::vector<std::string> paths;
    for (const QString& path : neverSuggest_->paths())
        paths.push_back(path.toStdString());
    return DiskCore::SuggestionExclusions{std::move(paths)};
}

void MainViewModel::askAI(NodeIndex node, bool refresh) {
    if (!isNode(node) || !tree_->isAlive(node) || !tree_->path(node))
        return;
    // Stops the request the sheet waited for; it stays listed until its outcome is back, and
    // adviceArrived then drops it from the sheet.
    cancelAdvice();
    if (!refresh) {
        // A kept answer shows at once without a request; with refresh true a new request runs, and
        // its answer replaces the kept one in adviceArrived.
        if (const auto cached = adviceCache_.find(node); cached != adviceCache_.end()) {
            setAdvisor(AdvisorState{node, AdvisorState::Phase::done(cached->second)});
            return;
        }
    }
    setAdvisor(AdvisorState{node, AdvisorState::Phase::loading()});

    const QString text = describeNode(node, *tree_, policy_);
    // Ids only grow, so a late outcome of an older request is never taken for the one the sheet
    // waits for.
    const std::uint64_t id = ++lastAdviceID_;
    // A std::list keeps this entry in place while other requests are erased; the outcome reaches
    // adviceArrived only later on the main thread, after the thread has been stored here.
    AdviceRequest& request = adviceRequests_.emplace_back(AdviceRequest{id, node, {}});
    // The thread holds the model weakly: the outcome finds the model only while it exists.
    request.thread = std::jthread(
        [text, id, options = claudeOptions_, model = weak_from_this()](std::stop_token stop) {
            // The `claude` run happens on this thread and sees the stop token; only its finished
            // result crosses to the main thread.
            handToMainThread(model, [id, result = FolderAdvice::ask(text, stop, options)](
                                        MainViewModel& self) mutable {
                self.adviceArrived(id, std::move(result));
            });
        });
    adviceTask_ = id;
}

void MainViewModel::cancelAdvice() {
    if (!adviceTask_)
        return;
    const auto running = std::ranges::find(adviceRequests_, *adviceTask_, &AdviceRequest::id);
    if (running != adviceRequests_.end())
        running->thread.request_stop();
}

void MainViewModel::dismissAdvisor() {
    cancelAdvice();
    // With no task and no sheet, the outcome of the stopped request is only kept in the cache.
    adviceTask_.reset();
    setAdvisor(std::nullopt);
}

void MainViewModel::adviceArrived(std::uint64_t id, ClaudeResult<FolderAdvice> result) {
    const auto request = std::ranges::find(adviceRequests_, id, &AdviceRequest::id);
    if (request == adviceRequests_.end())
        return;
    const NodeIndex node = request->node;
    // Read before the join: it is true when cancelAdvice stopped this request.
    const bool cancelled = request->thread.get_stop_token().stop_requested();
    // The thread has handed its outcome over and only has to return.
    request->thread.join();
    adviceRequests_.erase(request);
    if (adviceTask_ == id)
        adviceTask_.reset();

    if (auto* advice = std::get_if<FolderAdvice>(&result)) {
        // Kept also when the sheet has moved on, for the next time it is asked.
        adviceCache_.insert_or_assign(node, *advice);
        // Asking A and then B stops A; A's answer is kept, but the sheet stays on B.
        if (!cancelled && advisor_ && advisor_->node == node)
            setAdvisor(AdvisorState{node, AdvisorState::Phase::done(std::move(*advice))});
        return;
    }
    const ClaudeFailure& failure = std::get<ClaudeFailure>(result);
    if (cancelled || std::holds_alternative<ClaudeCancelled>(failure))
        return;
    if (advisor_ && advisor_->node == node)
        setAdvisor(AdvisorState{node, AdvisorState::Phase::failed(localizedDescription(failure))});
}

void MainViewModel::startTriage() {
    // Dropping the old review destroys its runner, and with it the connections made below.
    review_.reset();
    setSafeSet(DiskCore::SafeSet{});

    std::vector<TriageBatch> batches = Triage::makeBatches(*tree_, policy_, exclusions());
    // With nothing to review, the review counts as finished with no failed batches, and no runner
    // is made.
    if (batches.empty()) {
        setTriage(TriageStatus::finished(0));
        return;
    }
    const auto total = static_cast<std::int64_t>(batches.size());
    const std::uint64_t id = ++lastReviewID_;
    auto runner = std::make_unique<TriageRunner>(std::move(batches), claudeOptions_);
    connect(runner.get(), &TriageRunner::event, this,
            [this](const TriageEvent& event) { triageEvent(event); });
    connect(runner.get(), &TriageRunner::finished, this,
            [this](const TriageEnd& end) { triageEnded(end); });
    review_ = Review{std::move(runner), total, 0, 0, id};

    // Readers of this change may call stopTriage or startTriage, so the id is checked before the
    // runner starts.
    setTriage(TriageStatus::running(0, total));
    // A reader of the status may already have stopped or replaced this review.
    if (review_ && review_->id == id)
        review_->runner->start();
}

void MainViewModel::triageEvent(const TriageEvent& event) {
    // Readers of the changes below may let go of the model or end the review.
    const std::shared_ptr<MainViewModel> keep = shared_from_this();
    const std::uint64_t id = review_->id;
    if (event.kind == TriageEvent::Kind::batchFailed)
        ++review_->failed;
    else
        applyTriageAnswer(event.items, event.allowed);
    // If a reader of the new marks ended or replaced the review, this batch is not counted.
    if (!review_ || review_->id != id)
        return;
    ++review_->done;
    setTriage(TriageStatus::running(review_->done, review_->total));
}

void MainViewModel::triageEnded(const TriageEnd& end) {
    const std::shared_ptr<MainViewModel> keep = shared_from_this();
    if (end.failure)
        setTriage(TriageStatus::failed(localizedDescription(*end.failure)));
    else if (review_->failed == review_->total)
        setTriage(TriageStatus::failed(allBatchesFailed));
    else
        setTriage(TriageStatus::finished(review_->failed));
}

void MainViewModel::stopTriage() {
    review_.reset();
    if (triage_.isRunning())
        setTriage(safeSet_.isEmpty() ? TriageStatus::idle() : TriageStatus::finished(0));
}

void MainViewModel::applyTriageAnswer(const std::vector<TriageItem>& items,
                                      const std::unordered_set<NodeIndex>& allowed) {
    DiskCore::SafeSet marks = safeSet_;
    const DiskCore::SuggestionExclusions excluded = exclusions();
    for (const TriageItem& item : items) {
        // An id outside NodeIndex's range is skipped, because the cast below could turn it into
        // another node.
        if (item.id < std::numeric_limits<NodeIndex>::min() ||
            item.id > std::numeric_limits<NodeIndex>::max())
            continue;
        const DiskCore::SafeMark mark{static_cast<NodeIndex>(item.id), item.category.toStdString(),
                                      item.reason.toStdString(), item.confidence.toStdString()};
        marks.insert(mark, allowed, *tree_, policy_, excluded);
    }
    // One change per batch: readers hear of the marks once, and the chart is re-hatched once.
    setSafeSet(std::move(marks));
}
