/*
 * Morphs the chart from the slice on screen to a new one. apply pairs each segment's start state
 * in from_ with its end state in to_. Leaving segments come first and fade to alpha 0; each new
 * target then starts from its old segment with the same key, from the full disc if it was the
 * previous focus, or from its parent's old place. While the timer runs, currentSegments blends
 * each pair with the eased progress read from clock_ against start_. tick stops the timer once the
 * duration is up, after which currentSegments returns displayed_, the end state.
 */
#include "chart/ChartAnimation.h"

#include <QElapsedTimer>

#include <algorithm>
#include <numbers>
#include <unordered_map>

namespace {

// Seconds since the first call: the function-local static starts its timer once, so the first
// reading is close to 0.
double monotonicSeconds() {
    static const QElapsedTimer started = [] {
        QElapsedTimer timer;
        timer.start();
        return timer;
    }();
    return static_cast<double>(started.nsecsElapsed()) / 1e9;
}

} // namespace

ChartAnimation::ChartAnimation(QObject* parent) : ChartAnimation(Clock{}, parent) {}

ChartAnimation::ChartAnimation(Clock clock, QObject* parent)
    : QObject(parent), clock_(clock ? std::move(clock) : Clock(monotonicSeconds)) {
    timer_.setTimerType(Qt::PreciseTimer);
    // Integer division makes the interval 16 ms.
    timer_.setInterval(1000 / 60);
    connect(&timer_, &QTimer::timeout, this, &ChartAnimation::tick);
}

void ChartAnimation::setClock(Clock clock) {
    clock_ = clock ? std::move(clock) : Clock(monotonicSeconds);
}

// Cubic ease in and out. With duration 0.25: elapsed 0.0625 gives t = 0.25 and 4 × 0.25³ = 0.0625;
// elapsed 0.1875 gives t = 0.75, rest = 0.5, 1 − 0.125 / 2 = 0.9375. Both halves give 0.5 at t =
// 0.5.
double ChartAnimation::progress(double elapsed) {
    const double t = elapsed / duration;
    if (t >= 1)
        return 1;
    if (t < 0.5)
        return 4 * t * t * t;
    const double rest = 2 - 2 * t;
    return 1 - rest * rest * rest / 2;
}

void ChartAnimation::apply(const std::vector<DiskCore::ChartSegment>& segments,
                           const DiskCore::FileTree* tree,
                           std::optional<DiskCore::NodeIndex> previousFocus, bool animated) {
    std::vector<DisplaySegment> targets = displaySegments(segments, tree);
    // Without animation, any running morph is dropped and the new slice is shown at once.
    if (!animated) {
        timer_.stop();
        displayed_ = std::move(targets);
        from_.clear();
        to_.clear();
        emit frameNeeded();
        return;
    }

    const std::span<const DisplaySegment> shown = currentSegments();
    // Copied because the span points into frame_ or displayed_, and displayed_ is replaced further
    // down.
    const std::vector<DisplaySegment> old(shown.begin(), shown.end());
    // The first segment of a key counts; `leaving` loses every key that finds a target.
    std::unordered_map<std::int64_t, std::size_t> oldByKey;
    oldByKey.reserve(old.size());
    for (std::size_t i = 0; i < old.size(); ++i)
        oldByKey.try_emplace(old[i].key, i);
    // Starts with every old key; each key that a target claims is removed, and what remains fades
    // out.
    std::unordered_map<std::int64_t, std::size_t> leaving = oldByKey;

    std::vector<DisplaySegment> starts;
    starts.reserve(targets.size());
    for (std::size_t i = 0; i < targets.size(); ++i) {
        const DisplaySegment& target = targets[i];
        DisplaySegment start = target;
        // A segment that was already shown slides from its old angles, depth and alpha.
        if (const auto found = oldByKey.find(target.key); found != oldByKey.end()) {
            const DisplaySegment& was = old[found->second];
            start.depth = was.depth;
            start.start = was.start;
            start.end = was.end;
            start.alpha = was.alpha;
            leaving.erase(target.key);
        } else if (!target.isOther && previousFocus && target.node == *previousFocus) {
            // The folder that was the centre grows out of it.
            start.depth = 0;
            start.start = 0;
            start.end = 2 * std::numbers::pi;
            start.alpha = 1;
        } else {
            // New segments fade in from alpha 0. With no known parent they keep their target
            // angles and only fade.
            start.alpha = 0;
            // Reads segments[i] by the same index as targets[i], so the two lists must line up one
            // to one. The bounds check guards against a parent index outside targets.
            const std::int64_t parent = segments[i].parentSegment;
            if (parent >= 0 && static_cast<std::size_t>(parent) < targets.size() && !old.empty()) {
                const auto parentWas = oldByKey.find(targets[static_cast<std::size_t>(parent)].key);
                if (parentWas != oldByKey.end()) {
                    // Out of the parent's old place, one ring further out.
                    const DisplaySegment& p = targets[static_cast<std::size_t>(parent)];
                    const DisplaySegment& o = old[parentWas->second];
                    // The floor of 1e-9 avoids dividing by zero for a parent of no width.
                    const double span = std::max(p.end - p.start, 1e-9);
                    // Maps the child's share of its parent onto the parent's old arc. With parent
                    // target 0 to 1 rad, old parent 2 to 2.5 and child 0.5 to 1, the child starts
                    // at 2.25 to 2.5.
                    start.start = o.start + (target.start - p.start) / span * (o.end - o.start);
                    start.end = o.start + (target.end - p.start) / span * (o.end - o.start);
                    start.depth = o.depth + 1;
                }
            }
        }
        starts.push_back(start);
    }

    // Leaving segments come first so that they are drawn underneath.
    std::vector<std::size_t> leavingOrder;
    leavingOrder.reserve(leaving.size());
    for (const auto& entry : leaving)
        leavingOrder.push_back(entry.second);
    // Sorting by old index keeps leaving segments in their old drawing order instead of the map's
    // arbitrary order.
    std::sort(leavingOrder.begin(), leavingOrder.end());
    from_.clear();
    to_.clear();
    from_.reserve(leavingOrder.size() + starts.size());
    to_.reserve(leavingOrder.size() + targets.size());
    for (const std::size_t index : leavingOrder) {
        from_.push_back(old[index]);
        DisplaySegment gone = old[index];
        gone.alpha = 0;
        to_.push_back(gone);
    }
    // from_ and to_ line up index by index: leaving pairs first, then one start for each target.
    from_.insert(from_.end(), starts.begin(), starts.end());
    to_.insert(to_.end(), targets.begin(), targets.end());

    displayed_ = std::move(targets);
    // Restarting the clock here makes a morph that begins mid-morph start again from the frame
    // that was captured above.
    start_ = clock_();
    if (!timer_.isActive())
        timer_.start();
    emit frameNeeded();
}

std::span<const DisplaySegment> ChartAnimation::currentSegments() {
    if (!timer_.isActive())
        return displayed_;
    const double eased = progress(clock_() - start_);
    // Takes the smaller length, so a mismatch between from_ and to_ never reads past either
    // vector.
    const std::size_t count = std::min(from_.size(), to_.size());
    frame_.resize(count);
    for (std::size_t i = 0; i < count; ++i)
        frame_[i] = DisplaySegment::interpolated(from_[i], to_[i], eased);
    return frame_;
}

void ChartAnimation::tick() {
    // The timer stops before the last frame is asked for, so that frame is drawn from displayed_,
    // exactly the end state.
    if (clock_() - start_ >= duration)
        timer_.stop();
    emit frameNeeded();
}
