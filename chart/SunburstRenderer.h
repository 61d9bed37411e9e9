#pragma once

#include "chart/SunburstScene.h"

#include <QColor>
#include <QImage>
#include <QPainterPath>

#include <optional>
#include <set>
#include <vector>

class QPainter;

// Paints a scene: the window's colour behind, one sector per segment coloured
// by its first-ring folder and its depth, tinted under the pointer, set apart
// from its neighbours by a line of the window's colour, hatched where the AI
// review marked it safe to delete, and the selection outlined in the accent
// colour.
//
// A still frame keeps its outlines and a picture of its rings without the
// hover tint; while they stay the same a frame copies the picture and tints
// the hovered segment over it. A morph's frames are drawn afresh, and those
// with many segments without antialiasing, so that each fits a display frame.
class SunburstRenderer {
public:
    // Morph frames with more segments are drawn without antialiasing.
    static constexpr std::size_t draftAbove = 120;

    void draw(const SunburstScene& scene, QPainter& painter);

    // The opaque colour of a segment before any hover tint.
    static QColor baseColor(const DisplaySegment& segment, bool dark);
    // The colour under the pointer: lighter in the dark appearance, darker in the light one.
    static QColor hoverColor(const QColor& base, bool dark);

    // How many times the outlines and the picture of the rings were made,
    // for checking the caches.
    std::int64_t pathBuilds() const { return pathBuilds_; }
    std::int64_t layerBuilds() const { return layerBuilds_; }

private:
    // What the picture of a still frame's rings shows.
    struct LayerKey {
        GeometryKey geometry;
        qreal ratio = 1;
        std::optional<DiskCore::NodeIndex> selectedNode;
        std::set<std::int64_t> hatchedKeys;
        bool dark = false;
        QRgb background = 0;
        QRgb accent = 0;
        bool operator==(const LayerKey&) const = default;
    };
    struct Paths {
        std::vector<QPainterPath> outlines; // the sectors, for hatching and the selection
        std::vector<QPainterPath> fills;    // inside the separating lines
    };

    const Paths& pathsFor(const SunburstScene& scene);
    void paintMorphFrame(const SunburstScene& scene, QPainter& painter);
    void paintRings(const SunburstScene& scene, QPainter& painter, const Paths& paths,
                    bool antialiased);
    void paintHovered(const SunburstScene& scene, QPainter& painter, const Paths& paths);
    static bool isHovered(const SunburstScene& scene, std::size_t index);
    static void paintHatching(const SunburstScene& scene, QPainter& painter, const Paths& paths,
                              std::optional<std::size_t> only);
    static void paintSelection(const SunburstScene& scene, QPainter& painter, const Paths& paths);

    std::optional<GeometryKey> cachedID_;
    Paths cachedPaths_;
    std::optional<LayerKey> layerKey_;
    QImage layer_;
    std::int64_t pathBuilds_ = 0;
    std::int64_t layerBuilds_ = 0;
};
