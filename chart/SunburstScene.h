#pragma once

#include "chart/DisplaySegment.h"
#include "core/SunburstLayout.h"

#include <QColor>
#include <QPointF>
#include <QSizeF>

#include <cstdint>
#include <optional>
#include <set>
#include <span>

// What identifies the ring outlines of a still frame: which slice the view
// shows (a number the view counts up with every slice it installs) and the
// view's size in whole points. Frames with equal keys have equal outlines.
struct GeometryKey {
    std::int64_t slice = 0;
    int width = 0;
    int height = 0;
    bool operator==(const GeometryKey&) const = default;
};

// One frame of the chart as the renderer paints it.
struct SunburstScene {
    std::span<const DisplaySegment> segments; // in drawing order
    DiskCore::SunburstLayout layout;
    QSizeF size;                              // the view's size; the scene paints all of it
    QPointF center;                           // widget coordinates
    std::optional<std::int64_t> hoveredIndex; // into segments; none while morphing
    std::optional<DiskCore::NodeIndex> highlightedNode; // hovered anywhere; none while morphing
    std::optional<DiskCore::NodeIndex> selectedNode;
    const std::set<std::int64_t>* hatchedKeys = nullptr; // segment keys to hatch
    bool dark = false;
    QColor separatorColor;                 // the line between segments, and the background
    QColor accentColor;                    // the selection outline
    std::optional<GeometryKey> geometryID; // none while morphing: nothing is cached
};
