#pragma once

#include "chart/SectorPolygons.h"
#include "chart/SunburstScene.h"

#include <QColor>
#include <QImage>
#include <QRect>

#include <optional>
#include <set>
#include <vector>

class QPainter;
namespace BandPainter {
struct Band;
struct Target;
} // namespace BandPainter

// Paints a scene: the window's colour behind, one sector per segment coloured
// by its first-ring folder and its depth, tinted under the pointer, set apart
// from its neighbours by a line of the window's colour, hatched where the AI
// review marked it safe to delete, and the selection outlined in the accent
// colour. Everything is antialiased.
//
// A still frame keeps its outlines and a picture of its rings (the chart's
// square only) without the hover tint; while they stay the same a frame
// copies the picture and tints the hovered segment over it. A morph's frames
// are drawn afresh. Rings are drawn in horizontal bands on several threads,
// straight into the target image where the painter allows it.
class SunburstRenderer {
public:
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
    // What a frame paints, prepared on the calling thread and then only read
    // while bands paint it.
    struct Fill {
        SectorPolygons::Range range;
        QColor color;
    };
    struct Rings {
        const SectorPolygons* polygons = nullptr;
        std::vector<Fill> fills;
        std::vector<SectorPolygons::Range> hatched; // outlines to hatch
        QPointF hatchCenter;                        // the hatch lines fill a square about it
        double hatchHalfSide = 0;
        QColor hatchColor;
        std::optional<SectorPolygons::Range> selection;
        QColor accent;
        QColor halo; // under the selection's outline
    };
    // The polygons of every segment of a frame, in scene order.
    struct Outlines {
        SectorPolygons polygons;
        std::vector<SectorPolygons::Range> outlines; // the sectors, for hatching and the selection
        std::vector<SectorPolygons::Range> fills;    // inside the separating lines
    };
    // What the picture of a still frame's rings shows.
    struct LayerKey {
        GeometryKey geometry;
        qreal ratio = 1;
        std::optional<DiskCore::NodeIndex> selectedNode;
        std::set<std::int64_t> hatchedKeys;
        bool dark = false;
        QRgb background = 0;
        QRgb accent = 0;
        QImage::Format format = QImage::Format_Invalid;
        bool operator==(const LayerKey&) const = default;
    };

    void paintMorphFrame(const SunburstScene& scene, QPainter& painter, qreal ratio,
                         const std::optional<BandPainter::Target>& direct);
    void paintStillFrame(const SunburstScene& scene, QPainter& painter, qreal ratio,
                         const std::optional<BandPainter::Target>& direct);
    const Outlines& stillOutlines(const SunburstScene& scene, qreal ratio);
    void buildLayer(const SunburstScene& scene, const Outlines& outlines, qreal ratio,
                    QImage::Format format);

    static void build(Outlines& outlines, const SunburstScene& scene, bool everyOutline);
    // Everything but the fills and the hatching: where they go and the selection.
    static Rings decorations(const SunburstScene& scene, const Outlines& outlines);
    static Rings rings(const SunburstScene& scene, const Outlines& outlines);
    static Rings hovered(const SunburstScene& scene, const Outlines& outlines);
    static bool isHovered(const SunburstScene& scene, std::size_t index);
    // Paints into the area; fills straight into the band's pixels where it can.
    static void paintRings(const Rings& rings, QPainter& painter, const QRectF& area,
                           const BandPainter::Band* band);

    std::optional<GeometryKey> cachedID_;
    Outlines cached_;
    Outlines frame_; // a morph frame's, reused for its buffers
    std::optional<LayerKey> layerKey_;
    QImage layer_;
    QRect layerRect_; // the picture's place in the view, in device pixels
    std::int64_t pathBuilds_ = 0;
    std::int64_t layerBuilds_ = 0;
};
