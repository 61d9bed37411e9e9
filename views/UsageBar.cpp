/*
 * Draws a volume's usage as a capsule fill over a capsule track, with a fixed height of barHeight
 * and a width that expands. paintEvent passes the stored fraction through the static filledShare
 * and fillColor for the fill's width and colour.
 */
#include "views/UsageBar.h"

#include "kit/Shapes.h"
#include "kit/UiColors.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace {

constexpr int barHeight = 8;

} // namespace

UsageBar::UsageBar(double fraction, QWidget* parent) : QWidget(parent), fraction_(fraction) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFixedHeight(barHeight);
}

double UsageBar::filledShare(double fraction) {
    // A comparison with NaN is false, so NaN lands here too; 1.4 gives 1.0 and -0.2 gives 0.
    if (!(fraction > 0)) // negative, zero or NaN
        return 0;
    return std::min(fraction, 1.0);
}

QColor UsageBar::fillColor(double fraction, const QPalette& palette) {
    // The colour uses the raw fraction: 0.9 stays accent, 0.91 and 1.4 are orange.
    return uiColor(fraction > 0.9 ? UiColor::orange : UiColor::accent, palette);
}

QSize UsageBar::sizeHint() const {
    return {200, barHeight};
}

void UsageBar::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF track(rect());
    fillCapsule(painter, track, uiColor(UiColor::quaternaryLabel, palette()));
    QRectF fill = track;
    // For a track 300 wide and a fraction of 0.25 the fill is 75 wide from the left edge.
    fill.setWidth(track.width() * filledShare(fraction_));
    fillCapsule(painter, fill, fillColor(fraction_, palette()));
}
