/*
 * Holds the hovered node and emits hoveredChanged on writes, either only on change or always.
 */
#include "model/HighlightState.h"

#include "model/PublishedProperty.h"

void HighlightState::setHovered(std::optional<DiskCore::NodeIndex> node) {
    if (node != hovered_)
        writeHovered(node);
}

void HighlightState::writeHovered(std::optional<DiskCore::NodeIndex> node) {
    publish(*this, hovered_, node, &HighlightState::hoveredChanged);
}
