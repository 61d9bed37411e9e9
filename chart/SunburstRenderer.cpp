/*
 * Turns a SunburstScene into pixels along one of two paths. A morph frame rebuilds its polygons
 * into frame_ at the current density and paints them. A still frame reuses cached outlines and a
 * cached picture of its rings, keyed by LayerKey, copies that picture, and then paints only the
 * hover tint over it. Both paths turn Outlines into a Rings list on the calling thread. paintRings
 * draws such a list either by filling polygons straight into a band's image with CoverageFill or
 * through QPainter.
 */
#include "chart/SunburstRenderer.h"

#include "chart/BandPainter.h"
#include "chart/CoverageFill.h"
#include "model/NodePalette.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

using DiskCore::NodeKind;

namespace {

// Half the width of the line between two segments.
constexpr double halfSeparator = 0.5;
// Outlines kept for still frames are fine enough for at least this density,
// so that a window moving between a 1× and a 2× screen keeps them.
constexpr double keptDensity = 2;

// Scales the colour's existing alpha rather than replacing it: a colour at 0.8 with alpha 0.5 ends
// at 0.4.
QColor withAlpha(QColor color, double alpha) {
    color.setAlphaF(float(color.alphaF() * alpha));
    return color;
}

// Device pixels per point. The painter's own scale says it also where the
// widget is drawn into another device (QWidget::render into an image).
qreal pixelRatio(const QPainter& painter) {
    const QTransform& toDevice = painter.deviceTransform();
    // The length of the transform's first column is the horizontal scale, unaffected by rotation:
    // a 2× device with no other transform gives hypot(2, 0) = 2.
    const qreal ratio = std::hypot(toDevice.m11(), toDevice.m12());
    if (ratio > 0)
        return ratio;
    // A zero scale falls back to the device's own ratio, or to 1 without a device.
    return painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
}

// Fills a band's own pixels, whatever its painter's transform.
void fillBand(QPainter& painter, const BandPainter::Band& band, const QColor& color) {
    painter.save();
    // With the transform reset, the rectangle starting at the origin covers exactly the band's
    // pixels.
    painter.resetTransform();
    painter.fillRect(QRect(QPoint(0, 0), band.device.size()), color);
    painter.restore();
}

} // namespace

QColor SunburstRenderer::baseColor(const DisplaySegment& segment, bool dark) {
    // Synthetic and isOther segments are a hue-less grey at the palette's brightness for their
    // kind.
    if (segment.kind == NodeKind::synthetic || segment.isOther) {
        const NodeColor grey = NodePalette::color(std::nullopt, segment.kind, dark);
        return QColor::fromHsvF(0, 0, float(grey.brightness));
    }
    // Rings at depth 1 or less count as d = 0. A directory at depth 3 gives d = 2, saturation 0.72
    // − 0.22 = 0.50, and in the light appearance brightness 0.80 + 0.09 = 0.89. Any other kind at
    // the same depth gets saturation 0.35.
    const double d = std::max(segment.depth - 1, 0.0);
    const auto count = static_cast<std::int64_t>(NodePalette::hues.size());
    // C++ % keeps the sign of the dividend, so a colorIndex of −1 gives −1 and is moved to the
    // last hue.
    std::int64_t slot = segment.colorIndex % count;
    if (slot < 0)
        slot += count;
    // The floor takes over from d = 5, where 0.72 − 0.55 = 0.17 would fall below 0.22.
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
    // Each channel moves the share of the way to the target, e.g. red 0.5 in the dark appearance
    // becomes 0.5 + 0.5 × 0.3 = 0.65. The result is opaque; callers apply the segment's alpha
    // afterwards.
    return QColor::fromRgbF(mix(base.redF(), toward.redF()), mix(base.greenF(), toward.greenF()),
                            mix(base.blueF(), toward.blueF()));
}

void SunburstRenderer::build(Outlines& outlines, const SunburstScene& scene, bool everyOutline) {
    // assign resets every range to count 0, which isEmpty treats as empty, so a skipped segment
    // keeps an empty range that the paint loops pass over. The polygon buffer is not cleared here;
    // callers reset it first.
    outlines.outlines.assign(scene.segments.size(), {});
    outlines.fills.assign(scene.segments.size(), {});
    for (std::size_t i = 0; i < scene.segments.size(); ++i) {
        const DisplaySegment& segment = scene.segments[i];
        // Still frames build every outline, because buildLayer takes the picture's bounds from the
        // union of all outlines, and the cache serves later frames whatever their alpha.
        if (!everyOutline && segment.alpha <= 0.01)
            continue;
        const double inner = scene.layout.innerRadius(segment.depth);
        const double outer = scene.layout.outerRadius(segment.depth);
        // Each fill is inset by half a separator, so two neighbours leave a one-point gap where
        // the background shows through.
        outlines.fills[i] = outlines.polygons.addInset(scene.center, inner, outer, segment.start,
                                                       segment.end, halfSeparator);
        // A morph frame needs outlines only for the hatching and the selection.
        const bool hatched =
            segment.alpha > 0.5 && scene.hatchedKeys && scene.hatchedKeys->contains(segment.key);
        const bool selected = segment.alpha > 0.5 && !segment.isOther && scene.selectedNode &&
                              segment.node == *scene.selectedNode;
        if (everyOutline || hatched || selected)
            outlines.outlines[i] = outlines.polygons.addOutline(scene.center, inner, outer,
                                                                segment.start, segment.end);
    }
}

bool SunburstRenderer::isHovered(const SunburstScene& scene, std::size_t index) {
    const DisplaySegment& segment = scene.segments[index];
    // A segment counts as hovered either by its own index or because its node is the highlighted
    // one. Segments marked isOther match by index alone.
    return (scene.hoveredIndex && static_cast<std::size_t>(*scene.hoveredIndex) == index) ||
           (!segment.isOther && scene.highlightedNode && segment.node == *scene.highlightedNode);
}

SunburstRenderer::Rings SunburstRenderer::decorations(const SunburstScene& scene,
                                                      const Outlines& outlines) {
    Rings rings;
    rings.polygons = &outlines.polygons;
    const DiskCore::SunburstLayout& layout = scene.layout;
    rings.hatchCenter = scene.center;
    // The square must cover the outermost ring: for maxDepth 4, ringWidth 30 and centerRadius 40
    // the half side is 4 × 30 + 40 + 2 = 162.
    rings.hatchHalfSide =
        std::max(double(layout.maxDepth) * layout.ringWidth + layout.centerRadius, 0.0) + 2;
    rings.hatchColor = scene.dark ? QColor(0, 0, 0, 115) : QColor(255, 255, 255, 191);
    if (scene.selectedNode) {
        for (std::size_t i = 0; i < scene.segments.size(); ++i) {
            const DisplaySegment& segment = scene.segments[i];
            // The first match in scene order wins. Alpha above 0.5 keeps a fading segment from
            // being outlined.
            if (!segment.isOther && segment.node == *scene.selectedNode && segment.alpha > 0.5) {
                rings.selection = outlines.outlines[i];
                break;
            }
        }
    }
    rings.accent = scene.accentColor;
    rings.halo = scene.separatorColor;
    return rings;
}

SunburstRenderer::Rings SunburstRenderer::rings(const SunburstScene& scene,
                                                const Outlines& outlines) {
    Rings rings = decorations(scene, outlines);
    rings.fills.reserve(scene.segments.size());
    for (std::size_t i = 0; i < scene.segments.size(); ++i) {
        const DisplaySegment& segment = scene.segments[i];
        if (segment.alpha <= 0.01)
            continue;
        QColor color = baseColor(segment, scene.dark);
        if (isHovered(scene, i))
            color = hoverColor(color, scene.dark);
        // Fills go in scene order, so a later fill is painted over an earlier one where they
        // overlap.
        rings.fills.push_back({outlines.fills[i], withAlpha(color, segment.alpha)});
    }
    if (scene.hatchedKeys && !scene.hatchedKeys->empty()) {
        for (std::size_t i = 0; i < scene.segments.size(); ++i) {
            const DisplaySegment& segment = scene.segments[i];
            if (segment.alpha > 0.5 && scene.hatchedKeys->contains(segment.key))
                rings.hatched.push_back(outlines.outlines[i]);
        }
    }
    return rings;
}

SunburstRenderer::Rings SunburstRenderer::hovered(const SunburstScene& scene,
                                                  const Outlines& outlines) {
    // Without any hover the result is empty, with no polygons, and paintStillFrame stops on its
    // empty fills.
    if (!scene.hoveredIndex && !scene.highlightedNode)
        return {};
    // decorations supplies the selection, so its outline can be drawn again over a neighbouring
    // tint.
    Rings tint = decorations(scene, outlines);
    for (std::size_t i = 0; i < scene.segments.size(); ++i) {
        const DisplaySegment& segment = scene.segments[i];
        if (segment.alpha <= 0.01 || !isHovered(scene, i))
            continue;
        // Over the picture's own colour, which the tint covers exactly.
        tint.fills.push_back(
            {outlines.fills[i],
             withAlpha(hoverColor(baseColor(segment, scene.dark), scene.dark), segment.alpha)});
        if (segment.alpha > 0.5 && scene.hatchedKeys && scene.hatchedKeys->contains(segment.key))
            tint.hatched.push_back(outlines.outlines[i]);
    }
    // The selection's outline stays on top of a tint beside it, and only then.
    if (tint.fills.empty())
        tint.selection.reset();
    return tint;
}

void SunburstRenderer::paintRings(const Rings& rings, QPainter& painter, const QRectF& area,
                                  const BandPainter::Band* band) {
    const SectorPolygons& polygons = *rings.polygons;
    painter.setRenderHint(QPainter::Antialiasing);
    // The separating lines are the background showing between the fills.
    if (band && !band->clipped && CoverageFill::supports(band->image->format())) {
        CoverageFill filler(*band->image);
        for (const Fill& fill : rings.fills) {
            // Polygons whose bounds miss this band's area are skipped, so each band fills only
            // what can reach its pixels.
            if (!fill.range.isEmpty() && fill.range.bounds.intersects(area))
                filler.fill(polygons.data(fill.range), fill.range.count, band->toImage,
                            qPremultiply(fill.color.rgba()));
        }
    } else {
        painter.setPen(Qt::NoPen);
        for (const Fill& fill : rings.fills) {
            if (fill.range.isEmpty() || !fill.range.bounds.intersects(area))
                continue;
            painter.setBrush(fill.color);
            painter.drawPolygon(polygons.data(fill.range), int(fill.range.count), Qt::WindingFill);
        }
    }

    // All hatched outlines go into one path so a single clip and a single stroke serve them. The
    // winding rule merges overlapping subpaths.
    QPainterPath region;
    region.setFillRule(Qt::WindingFill);
    for (const SectorPolygons::Range& range : rings.hatched) {
        if (range.isEmpty() || !range.bounds.intersects(area))
            continue;
        const QPointF* points = polygons.data(range);
        region.moveTo(points[0]);
        for (std::uint32_t i = 1; i < range.count; ++i)
            region.lineTo(points[i]);
        region.closeSubpath();
    }
    if (!region.isEmpty()) {
        const double s = rings.hatchHalfSide;
        const double left = rings.hatchCenter.x() - s;
        const double right = rings.hatchCenter.x() + s;
        const double top = rings.hatchCenter.y() - s;
        const double bottom = rings.hatchCenter.y() + s;
        QPainterPath lines;
        // Lines rising at 45° to the right, 7 points apart.
        for (double x = left - 2 * s; x < right; x += 7) {
            lines.moveTo(x, bottom);
            lines.lineTo(x + 2 * s, top);
        }
        painter.save();
        painter.setClipPath(region, Qt::IntersectClip);
        QPen pen(rings.hatchColor, 2);
        pen.setJoinStyle(Qt::RoundJoin);
        painter.setPen(pen);
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(lines);
        painter.restore();
    }

    // The 3-point margin takes in half the 4.5-point halo pen plus antialiasing, so a band next to
    // the outline still draws its edge.
    if (rings.selection && !rings.selection->isEmpty() &&
        rings.selection->bounds.adjusted(-3, -3, 3, 3).intersects(area)) {
        // A line of the background's colour under the outline keeps it
        // apart from a segment of nearly the accent's own colour.
        painter.setBrush(Qt::NoBrush);
        // The halo is drawn first and the accent over it: 4.5 against 2.5 points leaves one point
        // of halo on each side.
        for (const auto& [color, width] : {std::pair{rings.halo, 4.5}, {rings.accent, 2.5}}) {
            QPen pen(color, width);
            pen.setJoinStyle(Qt::RoundJoin);
            painter.setPen(pen);
            painter.drawPolygon(polygons.data(*rings.selection), int(rings.selection->count));
        }
    }
}

void SunburstRenderer::draw(const SunburstScene& scene, QPainter& painter) {
    const qreal ratio = pixelRatio(painter);
    const std::optional<BandPainter::Target> direct =
        BandPainter::directTarget(painter, QRectF(QPointF(0, 0), scene.size));
    // Only still frames carry a geometryID; its absence means a morph frame, where nothing is
    // cached.
    if (scene.geometryID)
        paintStillFrame(scene, painter, ratio, direct);
    else
        paintMorphFrame(scene, painter, ratio, direct);
}

void SunburstRenderer::paintMorphFrame(const SunburstScene& scene, QPainter& painter, qreal ratio,
                                       const std::optional<BandPainter::Target>& direct) {
    ++pathBuilds_;
    // A morph frame's polygons are built for the current density only, since they are thrown away
    // on the next frame.
    frame_.polygons.reset(ratio);
    build(frame_, scene, false);
    const Rings list = rings(scene, frame_);
    if (direct) {
        BandPainter::paint(*direct, true, [&](QPainter& band, const BandPainter::Band& where) {
            fillBand(band, where, scene.separatorColor);
            paintRings(list, band, where.area, &where);
        });
        return;
    }
    const QRectF view(QPointF(0, 0), scene.size);
    painter.save();
    painter.fillRect(view, scene.separatorColor);
    paintRings(list, painter, view, nullptr);
    painter.restore();
}

const SunburstRenderer::Outlines& SunburstRenderer::stillOutlines(const SunburstScene& scene,
                                                                  qreal ratio) {
    // The cache is reused when the slice and size match, the segment count agrees, and its density
    // is at least the current one. Cached at 2, a move to a 1× screen keeps it, while a move to a
    // 3× screen rebuilds it at 3.
    if (scene.geometryID && cachedID_ && *cachedID_ == *scene.geometryID &&
        cached_.outlines.size() == scene.segments.size() &&
        cached_.polygons.pixelsPerPoint() >= ratio)
        return cached_;
    ++pathBuilds_;
    cached_.polygons.reset(std::max(ratio, keptDensity));
    build(cached_, scene, true);
    cachedID_ = scene.geometryID;
    // New outlines invalidate the picture, so the next still frame rebuilds it.
    layerKey_.reset();
    return cached_;
}

void SunburstRenderer::buildLayer(const SunburstScene& scene, const Outlines& outlines, qreal ratio,
                                  QImage::Format format) {
    ++layerBuilds_;
    // Only the chart's square: everything outside it is the background.
    QRectF bounds;
    for (const SectorPolygons::Range& range : outlines.outlines)
        bounds |= range.bounds;
    const QRect device(QPoint(0, 0), (scene.size * ratio).toSize());
    // Bounds of (10, 10, 200 × 200) at ratio 2 grow to (7, 7, 206 × 206) and map to (14, 14, 412 ×
    // 412) device pixels, then are clipped to the view. With no outlines at all, the picture stays
    // null.
    layerRect_ = bounds.isEmpty() ? QRect()
                                  : QTransform::fromScale(ratio, ratio)
                                            .mapRect(bounds.adjusted(-3, -3, 3, 3))
                                            .toAlignedRect() &
                                        device;
    if (layerRect_.isEmpty()) {
        layer_ = QImage();
        return;
    }
    layer_ = QImage(layerRect_.size(), format);
    SunburstScene still = scene;
    // Hover is removed so the picture stays valid while the pointer moves; paintStillFrame tints
    // over it.
    still.hoveredIndex.reset();
    still.highlightedNode.reset();
    const Rings list = rings(still, outlines);
    BandPainter::Target target;
    target.image = &layer_;
    target.rect = layer_.rect();
    // Maps points to device pixels, then shifts them so the picture's place in the view lands at
    // the image's origin.
    target.toImage = QTransform(ratio, 0, 0, ratio, -layerRect_.x(), -layerRect_.y());
    BandPainter::paint(target, true, [&](QPainter& band, const BandPainter::Band& where) {
        fillBand(band, where, scene.separatorColor);
        paintRings(list, band, where.area, &where);
    });
}

void SunburstRenderer::paintStillFrame(const SunburstScene& scene, QPainter& painter, qreal ratio,
                                       const std::optional<BandPainter::Target>& direct) {
    const Outlines& outlines = stillOutlines(scene, ratio);
    // The picture matches the target's pixels, so that drawing it is a copy.
    QImage::Format format = QImage::Format_RGB32;
    if (direct && direct->image->format() != QImage::Format_ARGB32_Premultiplied &&
        direct->image->format() != QImage::Format_RGB32)
        format = direct->image->format();
    // Hover is not part of the key, so moving the pointer never rebuilds the picture; any other
    // field that differs does.
    LayerKey key{*scene.geometryID,
                 ratio,
                 scene.selectedNode,
                 scene.hatchedKeys ? *scene.hatchedKeys : std::set<std::int64_t>{},
                 scene.dark,
                 scene.separatorColor.rgba(),
                 scene.accentColor.rgba(),
                 format};
    if (!layerKey_ || !(*layerKey_ == key)) {
        buildLayer(scene, outlines, ratio, format);
        layerKey_ = std::move(key);
    }

    if (direct) {
        // The picture is placed at a whole-pixel offset in the target image, rounding the target's
        // translation.
        const QRect onImage = layerRect_.translated(int(std::lround(direct->toImage.dx())),
                                                    int(std::lround(direct->toImage.dy())));
        // The same pixels without the picture's density, drawn as they are.
        // A QImage is not for several threads at once: each band reads them
        // through an image of its own.
        const uchar* pixels = layer_.constBits();
        const QSize pictureSize = layer_.size();
        const qsizetype bytesPerLine = layer_.bytesPerLine();
        const QImage::Format pictureFormat = layer_.format();
        BandPainter::paint(*direct, true, [&](QPainter& band, const BandPainter::Band& where) {
            // Puts the band's painter in target-image pixels, shifted by the band's origin.
            band.setTransform(QTransform::fromTranslate(-where.device.x(), -where.device.y()));
            // Only the part of the band outside the picture gets the background, so no pixel is
            // painted twice.
            for (const QRect& around : QRegion(where.device) - QRegion(onImage))
                band.fillRect(around, scene.separatorColor);
            if (onImage.intersects(where.device)) {
                // This QImage constructor wraps the existing buffer read-only, without copying the
                // pixels.
                const QImage picture(pixels, pictureSize.width(), pictureSize.height(),
                                     bytesPerLine, pictureFormat);
                band.drawImage(onImage.topLeft(), picture);
            }
        });
    } else {
        painter.save();
        painter.fillRect(QRectF(QPointF(0, 0), scene.size), scene.separatorColor);
        if (!layer_.isNull())
            painter.drawImage(
                QTransform::fromScale(1 / ratio, 1 / ratio).mapRect(QRectF(layerRect_)), layer_);
        painter.restore();
    }

    // The tint is painted on the calling thread through the painter, over the picture that was
    // just copied.
    const Rings tint = hovered(scene, outlines);
    if (tint.fills.empty())
        return;
    painter.save();
    paintRings(tint, painter, QRectF(QPointF(0, 0), scene.size), nullptr);
    painter.restore();
}
