#pragma once

#include "chart/DisplaySegment.h"

#include <QObject>
#include <QTimer>

#include <functional>
#include <optional>
#include <span>
#include <vector>

// The quarter-second morph between two slices. Segments of both slices slide
// to their new place; the folder that was the centre grows out of the centre;
// new segments grow out of their parent's old place; segments without a place
// in the new slice fade out.
//
// A 60 Hz precise timer runs only while a morph does; at rest there is none.
// The clock (seconds, monotonic) can be replaced so that tests choose the moment.
class ChartAnimation : public QObject {
    Q_OBJECT

public:
    using Clock = std::function<double()>;
    static constexpr double duration = 0.25;

    explicit ChartAnimation(QObject* parent = nullptr);
    // An empty clock is the monotonic clock.
    explicit ChartAnimation(Clock clock, QObject* parent = nullptr);

    // Shows a new slice: at once, or morphing from what is on screen now.
    // previousFocus is the focus of the slice shown so far, if any.
    void apply(const std::vector<DiskCore::ChartSegment>& segments, const DiskCore::FileTree* tree,
               std::optional<DiskCore::NodeIndex> previousFocus, bool animated);

    // What to draw now: the morph's frame at this moment, or the slice at rest.
    // The span stays valid until the next call or the next apply().
    std::span<const DisplaySegment> currentSegments();

    bool isRunning() const { return timer_.isActive(); }
    void setClock(Clock clock);
    // The timer's action: ends the morph once its time is up; asks for a frame
    // in every case.
    void tick();

    const std::vector<DisplaySegment>& displayed() const { return displayed_; }
    const std::vector<DisplaySegment>& from() const { return from_; }
    const std::vector<DisplaySegment>& to() const { return to_; }

    // The eased share of the morph after `elapsed` seconds: a cubic ease in
    // and out over the duration, 1 from the end on.
    static double progress(double elapsed);

signals:
    // The picture changed: the view should draw again.
    void frameNeeded();

private:
    Clock clock_;
    std::vector<DisplaySegment> displayed_;
    std::vector<DisplaySegment> from_;
    std::vector<DisplaySegment> to_;
    std::vector<DisplaySegment> frame_;
    double start_ = 0;
    QTimer timer_;
};
