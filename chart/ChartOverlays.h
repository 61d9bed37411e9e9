#pragma once

#include "chart/ChartGeometry.h"
#include "core/ChartSlice.h"
#include "core/FileTree.h"
#include "core/SafeMarks.h"
#include "kit/UiColors.h"

#include <QFont>
#include <QPalette>
#include <QPointF>
#include <QSizeF>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

class QPainter;

// A node's name as the chart shows it: invalid UTF-8 repaired, control
// characters visible, direction controls isolated.
QString shownName(const DiskCore::FileTree& tree, DiskCore::NodeIndex node);

// The centre disc's label: the hovered segment, else the focus.
struct CentreLabel {
    QString title;
    QString size;
    bool showsUp = false; // "↑ up" below the size, and the disc tinted
};
CentreLabel centreLabel(const DiskCore::FileTree& tree, const DiskCore::ChartSlice& slice,
                        std::optional<std::int64_t> hoveredSegment, bool hoveringCenter);
// One line of the centre's label as it is drawn: shortened in the middle to
// the width of the label's square.
struct CentreLine {
    QString text;
    QFont font;
    UiColor color;
};
// The lines that fit the square of 1.6 × the centre radius (the title always
// stays).
std::vector<CentreLine> centreLines(const CentreLabel& label, const ChartGeometry& geometry);
// Draws the disc under the centre of the rings and its label.
void paintCentre(QPainter& painter, const ChartGeometry& geometry, const CentreLabel& label,
                 const QPalette& palette);

// The box that follows the pointer over a segment: a title and its lines.
// A line that begins with "🔒" is drawn with a lock symbol in its place.
struct ChartTooltip {
    QString title;
    QStringList lines;
};
ChartTooltip chartTooltip(const DiskCore::FileTree& tree, const DiskCore::ChartSlice& slice,
                          std::int64_t index, const std::optional<DiskCore::SafeMark>& mark);
// The size of the tooltip's text, at most 280 × 200 points.
QSizeF tooltipTextSize(const ChartTooltip& tooltip);
// Where the box goes for the pointer (widget coordinates): below and right of
// it, or left of it near the right edge, or above it near the bottom edge.
QRectF tooltipBox(QSizeF textSize, QPointF pointer, const ChartGeometry& geometry);
void paintTooltip(QPainter& painter, const ChartTooltip& tooltip, QPointF pointer,
                  const ChartGeometry& geometry, const QPalette& palette);
