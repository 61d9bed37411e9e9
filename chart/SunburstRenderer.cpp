#include "chart/SunburstRenderer.h"

#include "chart/ChartGeometry.h"
#include "model/NodePalette.h"

#include <QPainter>

#include <algorithm>

using DiskCore::NodeKind;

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

const std::vector<QPainterPath>& SunburstRenderer::pathsFor(const SunburstScene& scene) {
    if (scene.geometryID && cachedID_ && *cachedID_ == *scene.geometryID &&
        cachedPaths_.size() == scene.segments.size())
        return cachedPaths_;
    ++pathBuilds_;
    cachedPaths_.clear();
    cachedPaths_.reserve(scene.segments.size());
    for (const DisplaySegment& segment : scene.segments) {
        cachedPaths_.push_back(sectorPath(scene.center, scene.layout.innerRadius(segment.depth),
                                          scene.layout.outerRadius(segment.depth), segment.start,
                                          segment.end));
    }
    cachedID_ = scene.geometryID;
    return cachedPaths_;
}

void SunburstRenderer::draw(const SunburstScene& scene, QPainter& painter) {
    const std::vector<QPainterPath>& paths = pathsFor(scene);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    QPen outline(scene.separatorColor, 1);
    outline.setJoinStyle(Qt::RoundJoin);

    for (std::size_t i = 0; i < scene.segments.size(); ++i) {
        const DisplaySegment& segment = scene.segments[i];
        if (segment.alpha <= 0.01)
            continue;
        QColor color = baseColor(segment, scene.dark);
        const bool hovered =
            (scene.hoveredIndex && static_cast<std::size_t>(*scene.hoveredIndex) == i) ||
            (!segment.isOther && scene.highlightedNode && segment.node == *scene.highlightedNode);
        if (hovered)
            color = hoverColor(color, scene.dark);
        color.setAlphaF(float(segment.alpha));
        QColor edge = scene.separatorColor;
        edge.setAlphaF(float(edge.alphaF() * segment.alpha));
        outline.setColor(edge);
        painter.setPen(outline);
        painter.setBrush(color);
        painter.drawPath(paths[i]);
    }

    drawHatching(scene, painter, paths);

    if (scene.selectedNode) {
        for (std::size_t i = 0; i < scene.segments.size(); ++i) {
            const DisplaySegment& segment = scene.segments[i];
            if (segment.isOther || segment.node != *scene.selectedNode || segment.alpha <= 0.5)
                continue;
            QPen pen(scene.accentColor, 2.5);
            pen.setJoinStyle(Qt::RoundJoin);
            painter.setPen(pen);
            painter.setBrush(Qt::NoBrush);
            painter.drawPath(paths[i]);
            break;
        }
    }
    painter.restore();
}

void SunburstRenderer::drawHatching(const SunburstScene& scene, QPainter& painter,
                                    const std::vector<QPainterPath>& paths) {
    if (!scene.hatchedKeys || scene.hatchedKeys->empty())
        return;
    QPainterPath region;
    region.setFillRule(Qt::WindingFill);
    for (std::size_t i = 0; i < scene.segments.size(); ++i) {
        const DisplaySegment& segment = scene.segments[i];
        if (segment.alpha > 0.5 && scene.hatchedKeys->contains(segment.key))
            region.addPath(paths[i]);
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
    painter.setClipPath(region);
    QPen pen(scene.dark ? QColor(0, 0, 0, 115) : QColor(255, 255, 255, 191), 2);
    pen.setJoinStyle(Qt::RoundJoin);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(lines);
    painter.restore();
}
