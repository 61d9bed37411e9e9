/*
 * Turns the chart view's clicks, hover and menu actions into calls on the shared MainViewModel.
 * Every node index is checked against the current tree before it is used, because menus and older
 * slices can hold indices that no longer fit. A single click zooms into a folder and selects
 * anything else. A double click reveals only non-folders, and menu commands pass straight through
 * to the model.
 */
#include "chart/ChartCoordinator.h"

#include "model/HighlightState.h"
#include "model/MainViewModel.h"

using DiskCore::NodeIndex;

bool ChartCoordinator::isNode(NodeIndex node) const {
    // Valid indices run from 0 to count − 1.
    return node >= 0 && node < model_->tree().count();
}

void ChartCoordinator::segmentClicked(const DiskCore::ChartSegment& segment) {
    // The merged "Small items" segment stands for no single node, so clicks on it do nothing.
    if (segment.isOther || !isNode(segment.node))
        return;
    if (model_->tree().isDirectory(segment.node))
        model_->zoomIn(segment.node);
    else
        model_->select(segment.node);
}

void ChartCoordinator::segmentDoubleClicked(const DiskCore::ChartSegment& segment) {
    // Folders are left out because the single click has already zoomed into them.
    if (segment.isOther || !isNode(segment.node) || model_->tree().isDirectory(segment.node))
        return;
    model_->revealInFinder(segment.node);
}

void ChartCoordinator::goUp() {
    model_->zoomOut();
}

void ChartCoordinator::hoverChanged(std::optional<NodeIndex> node) {
    model_->highlight().setHovered(node);
}

void ChartCoordinator::openAsCenter(NodeIndex node) {
    // The same rule as zooming in: a live folder that is not the focus.
    model_->zoomIn(node);
}

void ChartCoordinator::revealInFinder(NodeIndex node) {
    model_->revealInFinder(node);
}

void ChartCoordinator::askAI(NodeIndex node) {
    model_->askAI(node, false);
}

void ChartCoordinator::collect(NodeIndex node) {
    model_->collect(node);
}

void ChartCoordinator::neverSuggest(NodeIndex node) {
    model_->dontSuggestAgain(node);
}

std::optional<QString> ChartCoordinator::protectionReason(NodeIndex node) {
    if (!isNode(node))
        return std::nullopt;
    const std::optional<std::string> reason = model_->policy().reason(node, model_->tree());
    if (!reason)
        return std::nullopt;
    return QString::fromStdString(*reason);
}

std::optional<DiskCore::SafeMark> ChartCoordinator::safeMark(NodeIndex node) {
    if (!isNode(node))
        return std::nullopt;
    return model_->safeSet().covering(node, model_->tree());
}

bool ChartCoordinator::canAskAI(NodeIndex node) {
    // Asking needs a live node that still resolves to a path.
    return isNode(node) && model_->tree().isAlive(node) && model_->tree().path(node).has_value();
}

bool ChartCoordinator::canNeverSuggest(NodeIndex node) {
    // The root cannot be excluded; only a folder with a resolvable path can.
    return isNode(node) && node != DiskCore::FileTree::root && model_->tree().isDirectory(node) &&
           model_->tree().path(node).has_value();
}
