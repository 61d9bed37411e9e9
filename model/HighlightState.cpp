#include "model/HighlightState.h"

void HighlightState::setHovered(std::optional<DiskCore::NodeIndex> node) {
    if (node != hovered_)
        writeHovered(node);
}

void HighlightState::writeHovered(std::optional<DiskCore::NodeIndex> node) {
    hovered_ = node;
    emit hoveredChanged();
}
