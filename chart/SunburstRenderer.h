#pragma once

#include "chart/SunburstScene.h"

#include <QColor>
#include <QPainterPath>

#include <optional>
#include <vector>

class QPainter;

// Paints the rings of a scene: one sector per segment, coloured by its
// first-ring folder and its depth, tinted under the pointer, outlined in the
// window's colour, hatched where the AI review marked it safe to delete, and
// the selection outlined in the accent colour. The outlines of a still frame
// are kept and reused while its geometry stays the same.
class SunburstRenderer {
public:
    void draw(const SunburstScene& scene, QPainter& painter);

    // The opaque colour of a segment before any hover tint.
    static QColor baseColor(const DisplaySegment& segment, bool dark);
    // The colour under the pointer: lighter in the dark appearance, darker in the light one.
    static QColor hoverColor(const QColor& base, bool dark);

    // How many times the outlines were built, for checking the cache.
    std::int64_t pathBuilds() const { return pathBuilds_; }

private:
    const std::vector<QPainterPath>& pathsFor(const SunburstScene& scene);
    void drawHatching(const SunburstScene& scene, QPainter& painter,
                      const std::vector<QPainterPath>& paths);

    std::optional<GeometryKey> cachedID_;
    std::vector<QPainterPath> cachedPaths_;
    std::int64_t pathBuilds_ = 0;
};
