/*
 * Builds the text shown in the chart's centre disc and in its hover tooltip, and paints both.
 * centreLabel chooses the hovered segment or the focus; centreLines sizes its fonts from the
 * centre radius and drops lines that would not fit. chartTooltip assembles a title and detail
 * lines from the node's kind, flags and safe mark. tooltipBlocks wraps those lines inside a fixed
 * 280 × 200 area, and both tooltipTextSize and paintTooltip use it, so the measured box and the
 * painted text agree. tooltipBox places the box next to the pointer in chart coordinates and flips
 * it to stay inside the view.
 */
#include "chart/ChartOverlays.h"

#include "kit/PlainText.h"
#include "kit/Symbols.h"
#include "kit/UiColors.h"
#include "kit/UiFont.h"
#include "kit/WrappedText.h"
#include "model/Formatting.h"

#include <QCoreApplication>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

using DiskCore::ChartSegment;
using DiskCore::NodeFlags;
using DiskCore::NodeKind;

namespace {

QString tr(const char* text) {
    return QCoreApplication::translate("SunburstView", text);
}

const QString lockMark = QStringLiteral("🔒");

constexpr double tooltipWidth = 280;
constexpr double tooltipHeight = 200;

QFont titleFont() {
    return pointFont(12, QFont::DemiBold);
}
QFont lineFont() {
    return pointFont(11);
}

// One paragraph of the tooltip, wrapped; a lock line leaves room for its symbol.
struct Block {
    WrappedText text;
    qreal indent = 0;
    QList<WrappedText::Line> lines;
};

std::vector<Block> tooltipBlocks(const ChartTooltip& tooltip) {
    std::vector<Block> blocks;
    // The height still free; each block wraps within it and subtracts what it used.
    qreal left = tooltipHeight;
    const auto add = [&](QString text, const QFont& font) {
        const qreal lineHeight = QFontMetricsF(font).lineSpacing();
        // A block with no room for even one line is dropped and leaves the budget unchanged. The
        // 0.01 absorbs rounding.
        if (left < lineHeight - 0.01)
            return;
        Block block;
        // The lock prefix is stripped and replaced by an indent of the rounded line height plus 2,
        // where paintTooltip draws the lock symbol.
        if (text.startsWith(lockMark)) {
            text = text.mid(lockMark.size()).trimmed();
            block.indent = std::round(lineHeight) + 2;
        }
        // Wraps to the box width minus the indent, limited to the height still free.
        block.text = WrappedText{text, font, tooltipWidth - block.indent, left};
        block.lines = block.text.lines();
        left -= block.lines.size() * lineHeight;
        blocks.push_back(std::move(block));
    };
    add(tooltip.title, titleFont());
    for (const QString& line : tooltip.lines)
        add(line, lineFont());
    return blocks;
}

} // namespace

QString shownName(const DiskCore::FileTree& tree, DiskCore::NodeIndex node) {
    return oneLine(QString::fromStdString(tree.name(node)));
}

CentreLabel centreLabel(const DiskCore::FileTree& tree, const DiskCore::ChartSlice& slice,
                        std::optional<std::int64_t> hoveredSegment, bool hoveringCenter) {
    CentreLabel label;
    const auto count = static_cast<std::int64_t>(slice.segments.size());
    // A hovered index outside the slice falls back to the focus.
    if (hoveredSegment && *hoveredSegment >= 0 && *hoveredSegment < count) {
        const ChartSegment& segment = slice.segments[static_cast<std::size_t>(*hoveredSegment)];
        label.title = segment.isOther ? tr("Small items") : shownName(tree, segment.node);
        label.size = formattedByteCount(segment.size);
    } else {
        label.title = shownName(tree, slice.focus);
        label.size = formattedByteCount(slice.focusSize);
    }
    // "up" is offered only while the pointer is over the centre and the focus has a parent to go
    // to.
    label.showsUp = hoveringCenter && tree.parent(slice.focus).has_value();
    return label;
}

std::vector<CentreLine> centreLines(const CentreLabel& label, const ChartGeometry& geometry) {
    const double c = geometry.centerRadius();
    // Font sizes follow the centre radius within fixed limits: with c = 60, c / 6 = 10 is raised
    // to 11, and c / 7 ≈ 8.6 is raised to 10.
    std::vector<CentreLine> lines{
        {label.title, pointFont(std::clamp(c / 6, 11.0, 15.0), QFont::DemiBold), UiColor::label},
        {label.size, pointFont(std::clamp(c / 7, 10.0, 13.0)), UiColor::secondaryLabel}};
    if (label.showsUp)
        lines.push_back({QStringLiteral("↑ ") + tr("up"), pointFont(11), UiColor::accent});

    // Measured within a square of 1.6 × c: lines that do not fit are left out.
    const double side = 1.6 * c;
    double height = 0;
    std::size_t shown = 0;
    for (const CentreLine& line : lines) {
        const double next = height + QFontMetricsF(line.font).lineSpacing();
        // The first line is always kept, even when it is taller than the square.
        if (shown > 0 && next > side)
            break;
        height = next;
        ++shown;
    }
    lines.resize(shown);
    for (CentreLine& line : lines)
        line.text = elidedLine(line.text, QFontMetricsF(line.font), Qt::ElideMiddle, side);
    return lines;
}

void paintCentre(QPainter& painter, const ChartGeometry& geometry, const CentreLabel& label,
                 const QPalette& palette) {
    const double c = geometry.centerRadius();
    const QPointF mid = geometry.center();
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    // The disc is tinted with the accent colour at 15 % opacity when it offers going up.
    QColor fill = uiColor(label.showsUp ? UiColor::accent : UiColor::controlBackground, palette);
    if (label.showsUp)
        fill.setAlphaF(0.15f);
    painter.setBrush(fill);
    // Two points smaller than the centre radius, and never negative.
    const double disc = std::max(c - 2, 0.0);
    painter.drawEllipse(mid, disc, disc);

    const std::vector<CentreLine> lines = centreLines(label, geometry);
    double height = 0;
    for (const CentreLine& line : lines)
        height += QFontMetricsF(line.font).lineSpacing();
    // Centres the stack of lines vertically; each line is drawn at its baseline, top plus ascent.
    double y = mid.y() - height / 2;
    for (const CentreLine& line : lines) {
        const QFontMetricsF metrics(line.font);
        const double width = metrics.horizontalAdvance(line.text);
        painter.setFont(line.font);
        painter.setPen(uiColor(line.color, palette));
        painter.drawText(QPointF(mid.x() - width / 2, y + metrics.ascent()), line.text);
        y += metrics.lineSpacing();
    }
    painter.restore();
}

ChartTooltip chartTooltip(const DiskCore::FileTree& tree, const DiskCore::ChartSlice& slice,
                          std::int64_t index, const std::optional<DiskCore::SafeMark>& mark) {
    const ChartSegment& segment = slice.segments[static_cast<std::size_t>(index)];
    ChartTooltip tooltip;
    tooltip.title = segment.isOther ? tr("Small items") : shownName(tree, segment.node);
    // The size, then its share of the focus's size.
    tooltip.lines.append(formattedByteCount(segment.size) + QStringLiteral(" · ") +
                         percentString(segment.size, slice.focusSize));
    if (segment.isOther) {
        // For the merged segment, the count of items it holds and the name of the node the segment
        // carries.
        tooltip.lines.append(itemCountPhrase(segment.mergedCount) + tr(" in “") +
                             shownName(tree, segment.node) + QStringLiteral("”"));
        return tooltip;
    }
    switch (tree.kind(segment.node)) {
    case NodeKind::directory:
        tooltip.lines.append(tr("Folder") + QStringLiteral(", ") +
                             itemCountPhrase(tree.itemCount(segment.node)));
        break;
    case NodeKind::symlink:
        tooltip.lines.append(tr("Symbolic Link"));
        break;
    case NodeKind::other:
        tooltip.lines.append(tr("Special File"));
        break;
    case NodeKind::synthetic:
        tooltip.lines.append(tr("System Space"));
        break;
    case NodeKind::file:
        tooltip.lines.append(tr("File"));
        break;
    }
    const NodeFlags flags = tree.flags(segment.node);
    // Each flag adds its own line; the lock line gets its symbol from tooltipBlocks.
    if (flags.contains(NodeFlags::noAccess))
        tooltip.lines.append(lockMark + QLatin1Char(' ') + tr("no access — size is incomplete"));
    if (flags.contains(NodeFlags::mountPoint))
        tooltip.lines.append(tr("Another volume, not scanned"));
    if (mark) {
        tooltip.lines.append(tr("✓ Safe to delete (AI): ") +
                             oneLine(QString::fromStdString(mark->reason)));
    }
    return tooltip;
}

QSizeF tooltipTextSize(const ChartTooltip& tooltip) {
    qreal width = 0;
    qreal height = 0;
    for (const Block& block : tooltipBlocks(tooltip)) {
        for (const WrappedText::Line& line : block.lines)
            width = std::max(width, block.indent + line.width);
        height += block.lines.size() * QFontMetricsF(block.text.font).lineSpacing();
    }
    // Never larger than the wrap area of 280 × 200.
    return {std::min(width, tooltipWidth), std::min(height, tooltipHeight)};
}

QRectF tooltipBox(QSizeF textSize, QPointF pointer, const ChartGeometry& geometry) {
    // Worked out in the chart's coordinates (y up, the box given by its bottom edge).
    const QPointF p = geometry.toChart(pointer);
    // Adds 8 points of padding on each side and 6 above and below, matching the offsets
    // paintTooltip draws at.
    const double width = std::ceil(textSize.width()) + 16;
    const double height = std::ceil(textSize.height()) + 12;
    // In chart coordinates the box's lowest edge is the text height plus 22 below the pointer, so
    // its upper edge sits about 10 below it, 16 to the right.
    QRectF box(p.x() + 16, p.y() - textSize.height() - 22, width, height);
    if (box.right() > geometry.size.width() - 4)
        box.moveLeft(p.x() - width - 12);
    if (box.top() < 4) // the bottom edge, in the chart's coordinates
        box.moveTop(p.y() + 16);
    return geometry.toWidget(box);
}

void paintTooltip(QPainter& painter, const ChartTooltip& tooltip, QPointF pointer,
                  const ChartGeometry& geometry, const QPalette& palette) {
    const std::vector<Block> blocks = tooltipBlocks(tooltip);
    const QRectF box = tooltipBox(tooltipTextSize(tooltip), pointer, geometry);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    QColor fill = uiColor(UiColor::windowBackground, palette);
    fill.setAlphaF(0.96f);
    QPainterPath outline;
    // Inset by half a pixel so the 1-point outline falls on whole pixels.
    outline.addRoundedRect(box.adjusted(0.5, 0.5, -0.5, -0.5), 6, 6);
    painter.fillPath(outline, fill);
    painter.setPen(QPen(uiColor(UiColor::separator, palette), 1));
    painter.drawPath(outline);

    qreal y = box.top() + 6;
    const qreal x = box.left() + 8;
    bool first = true;
    for (const Block& block : blocks) {
        const QFontMetricsF metrics(block.text.font);
        const qreal height = block.lines.size() * metrics.lineSpacing();
        // Only the first block, the title, uses the primary label colour.
        painter.setPen(uiColor(first ? UiColor::label : UiColor::secondaryLabel, palette));
        if (block.indent > 0) {
            // The lock symbol is a square 0.9 times the font height, centred vertically on the
            // block's first line.
            const qreal side = std::round(metrics.height() * 0.9);
            paintSymbol(painter, Symbol::lock,
                        QRectF(x, y + (metrics.lineSpacing() - side) / 2, side, side),
                        uiColor(UiColor::secondaryLabel, palette));
        }
        WrappedText text = block.text;
        text.paint(painter, QRectF(x + block.indent, y, text.width, height));
        y += height;
        first = false;
    }
    painter.restore();
}
