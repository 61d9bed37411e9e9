#include "chart/SunburstRenderer.h"

#include "chart/ChartGeometry.h"
#include "model/NodePalette.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

using DiskCore::NodeKind;

namespace {

// Half the width of the line between two segments.
constexpr double halfSeparator = 0.5;

QColor withAlpha(QColor color, double alpha) {
    color.setAlphaF(float(color.alphaF() * alpha));
    return color;
}

} // namespace

QColor SunburstRenderer::baseColor(const DisplaySegment& segment, bool dark) {
    if (segment.kind == NodeKind::synthetic || segment.isOther) {
        const NodeColor grey = NodePalette::color(std::nullopt, segment.kind, dark);
        return QColor::fromHsvF(0, 0, float(grey.brightness));
    }
    const double d = std::max(segment.depth - 1, 0.0);
    const auto count = static_cast<std::int64_t>(NodePalette::hues.size());
    std::int64_t slot = segment.colorIndex % count;
    if (slot < 0)
        slot += count;
    double saturation = std::max(0.72 - 0.11 * d, 0.22);
    if (segment.kind != NodeKind::directory)
        saturation *= 0.7;
    const double brightness =
        dark ? std::min(0.66 + 0.07 * d, 0.95) : std::min(0.80 + 0.045 * d, 0.98);
    return QColor::fromHsvF(float(NodePalette::hues[static_cast<std::size_t>(slot)]),
                            float(saturation), float(brightness));
}

QColor SunburstRenderer::hoverColor(const QColor& base, bool dark) {
    // 30 % of the way to white in the dark appearance, 12 % to black in the light one.
    const QColor toward = dark ? QColor(Qt::white) : QColor(Qt::black);
    const float share = dark ? 0.3f : 0.12f;
    const auto mix = [share](float a, float b) { return a + (b - a) * share; };
    return QColor::fromRgbF(mix(base.redF(), toward.redF()), mix(base.greenF(), toward.greenF()),
                            mix(base.blueF(), toward.blueF()));
}

const SunburstRenderer::Paths& SunburstRenderer::pathsFor(const SunburstScene& scene) {
    if (scene.geometryID && cachedID_ && *cachedID_ == *scene.geometryID &&
        cachedPaths_.outlines.size() == scene.segments.size())
        return cachedPaths_;
    ++pathBuilds_;
    cachedPaths_.outlines.clear();
    cachedPaths_.fills.clear();
    cachedPaths_.outlines.reserve(scene.segments.size());
    cachedPaths_.fills.reserve(scene.segments.size());
    for (const DisplaySegment& segment : scene.segments) {
        const double inner = scene.layout.innerRadius(segment.depth);
        const double outer = scene.layout.outerRadius(segment.depth);
        cachedPaths_.outlines.push_back(
            sectorPath(scene.center, inner, outer, segment.start, segment.end));
        cachedPaths_.fills.push_back(
            insetSectorPath(scene.center, inner, outer, segment.start, segment.end, halfSeparator));
    }
    cachedID_ = scene.geometryID;
    return cachedPaths_;
}

bool SunburstRenderer::isHovered(const SunburstScene& scene, std::size_t index) {
    const DisplaySegment& segment = scene.segments[index];
    return (scene.hoveredIndex && static_cast<std::size_t>(*scene.hoveredIndex) == index) ||
           (!segment.isOther && scene.highlightedNode && segment.node == *scene.highlightedNode);
}

void SunburstRenderer::draw(const SunburstScene& scene, QPainter& painter) {
    if (!scene.geometryID) {
        paintMorphFrame(scene, painter);
        return;
    }
    const Paths& paths = pathsFor(scene);

    // Device pixels per point. The painter's own scale says it also where the
    // widget is drawn into another device (QWidget::render into an image).
    const QTransform& toDevice = painter.deviceTransform();
    qreal ratio = std::hypot(toDevice.m11(), toDevice.m12());
    if (!(ratio > 0))
        ratio = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    LayerKey key{*scene.geometryID,
                 ratio,
                 scene.selectedNode,
                 scene.hatchedKeys ? *scene.hatchedKeys : std::set<std::int64_t>{},
                 scene.dark,
                 scene.separatorColor.rgba(),
                 scene.accentColor.rgba()};
    if (!layerKey_ || !(*layerKey_ == key)) {
        ++layerBuilds_;
        layer_ = QImage((scene.size * ratio).toSize(), QImage::Format_ARGB32_Premultiplied);
        layer_.setDevicePixelRatio(ratio);
        layer_.fill(scene.separatorColor);
        SunburstScene still = scene;
        still.hoveredIndex.reset();
        still.highlightedNode.reset();
        QPainter layerPainter(&layer_);
        paintRings(still, layerPainter, paths, true);
        layerKey_ = std::move(key);
    }
    painter.drawImage(QPointF(0, 0), layer_);
    paintHovered(scene, painter, paths);
}

void SunburstRenderer::paintMorphFrame(const SunburstScene& scene, QPainter& painter) {
    painter.fillRect(QRectF(QPointF(0, 0), scene.size), scene.separatorColor);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, scene.segments.size() <= draftAbove);
    bool outlinesNeeded = scene.selectedNode.has_value();
    for (const DisplaySegment& segment : scene.segments) {
        if (scene.hatchedKeys && scene.hatchedKeys->contains(segment.key))
            outlinesNeeded = true;
        if (segment.alpha <= 0.01)
            continue;
        painter.fillPath(insetSectorPath(scene.center, scene.layout.innerRadius(segment.depth),
                                         scene.layout.outerRadius(segment.depth), segment.start,
                                         segment.end, halfSeparator),
                         withAlpha(baseColor(segment, scene.dark), segment.alpha));
    }
    painter.setRenderHint(QPainter::Antialiasing);
    // The outlines only where the hatching or the selection needs them.
    if (outlinesNeeded) {
        const Paths& paths = pathsFor(scene);
        paintHatching(scene, painter, paths, std::nullopt);
        paintSelection(scene, painter, paths);
    }
    painter.restore();
}

void SunburstRenderer::paintRings(const SunburstScene& scene, QPainter& painter, const Paths& paths,
                                  bool antialiased) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, antialiased);
    // The separating lines are the background showing between the fills.
    for (std::size_t i = 0; i < scene.segments.size(); ++i) {
        const DisplaySegment& segment = scene.segments[i];
        if (segment.alpha <= 0.01)
            continue;
        QColor color = baseColor(segment, scene.dark);
        if (isHovered(scene, i))
            color = hoverColor(color, scene.dark);
        painter.fillPath(paths.fills[i], withAlpha(color, segment.alpha));
    }
    painter.setRenderHint(QPainter::Antialiasing);
    paintHatching(scene, painter, paths, std::nullopt);
    paintSelection(scene, painter, paths);
    painter.restore();
}

void SunburstRenderer::paintHovered(const SunburstScene& scene, QPainter& painter,
                                    const Paths& paths) {
    if (!scene.hoveredIndex && !scene.highlightedNode)
        return;
    bool tinted = false;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    for (std::size_t i = 0; i < scene.segments.size(); ++i) {
        const DisplaySegment& segment = scene.segments[i];
        if (segment.alpha <= 0.01 || !isHovered(scene, i))
            continue;
        // Over the picture's own colour, which the tint covers exactly.
        const QColor base = baseColor(segment, scene.dark);
        painter.fillPath(paths.fills[i], withAlpha(hoverColor(base, scene.dark), segment.alpha));
        paintHatching(scene, painter, paths, i);
        tinted = true;
    }
    if (tinted)
        paintSelection(scene, painter, paths);
    painter.restore();
}

void SunburstRenderer::paintSelection(const SunburstScene& scene, QPainter& painter,
                                      const Paths& paths) {
    if (!scene.selectedNode)
        return;
    for (std::size_t i = 0; i < scene.segments.size(); ++i) {
        const DisplaySegment& segment = scene.segments[i];
        if (segment.isOther || segment.node != *scene.selectedNode || segment.alpha <= 0.5)
            continue;
        QPen pen(scene.accentColor, 2.5);
        pen.setJoinStyle(Qt::RoundJoin);
        painter.setPen(pen);
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(paths.outlines[i]);
        return;
    }
}

void SunburstRenderer::paintHatching(const SunburstScene& scene, QPainter& painter,
                                     const Paths& paths, std::optional<std::size_t> only) {
    if (!scene.hatchedKeys || scene.hatchedKeys->empty())
        return;
    QPainterPath region;
    region.setFillRule(Qt::WindingFill);
    for (std::size_t i = 0; i < scene.segments.size(); ++i) {
        if (only && i != *only)
            continue;
        const DisplaySegment& segment = scene.segments[i];
        if (segment.alpha > 0.5 && scene.hatchedKeys->contains(segment.key))
            region.addPath(paths.outlines[i]);
    }
    if (region.isEmpty())
        return;
    const DiskCore::SunburstLayout& layout = scene.layout;
    const double s =
        std::max(double(layout.maxDepth) * layout.ringWidth + layout.centerRadius, 0.0) + 2;
    const double left = scene.center.x() - s;
    const double right = scene.center.x() + s;
    const double top = scene.center.y() - s;
    const double bottom = scene.center.y() + s;
    QPainterPath lines;
    // Lines rising at 45° to the right, 7 points apart.
    for (double x = left - 2 * s; x < right; x += 7) {
        lines.moveTo(x, bottom);
        lines.lineTo(x + 2 * s, top);
    }
    painter.save();
    painter.setClipPath(region, Qt::IntersectClip);
    QPen pen(scene.dark ? QColor(0, 0, 0, 115) : QColor(255, 255, 255, 191), 2);
    pen.setJoinStyle(Qt::RoundJoin);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(lines);
    painter.restore();
}
