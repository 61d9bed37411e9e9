#pragma once

#include "core/ChartSlice.h"
#include "core/NodeTypes.h"
#include "core/SafeMarks.h"

#include <QString>

#include <optional>

// What the chart view reports of the user's actions, and the few questions it
// asks before a drag, for its menu and for its tooltip. The view never changes
// the model itself; its delegate does.
class SunburstViewDelegate {
public:
    virtual ~SunburstViewDelegate() = default;

    virtual void segmentClicked(const DiskCore::ChartSegment& segment) = 0;
    virtual void segmentDoubleClicked(const DiskCore::ChartSegment& segment) = 0;
    virtual void goUp() = 0;
    virtual void hoverChanged(std::optional<DiskCore::NodeIndex> node) = 0;

    // The context menu's actions.
    virtual void openAsCenter(DiskCore::NodeIndex node) = 0;
    virtual void revealInFinder(DiskCore::NodeIndex node) = 0;
    virtual void askAI(DiskCore::NodeIndex node) = 0;
    virtual void collect(DiskCore::NodeIndex node) = 0;
    virtual void neverSuggest(DiskCore::NodeIndex node) = 0;

    // Why the node may not be collected; none when it may.
    virtual std::optional<QString> protectionReason(DiskCore::NodeIndex node) = 0;
    // The AI mark of the node or of its nearest marked ancestor.
    virtual std::optional<DiskCore::SafeMark> safeMark(DiskCore::NodeIndex node) = 0;
    virtual bool canAskAI(DiskCore::NodeIndex node) = 0;
    virtual bool canNeverSuggest(DiskCore::NodeIndex node) = 0;
};
