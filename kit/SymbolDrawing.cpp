/*
 * Draws symbols as vector paths in a 24-unit square, in the painter's pen colour, for a caller
 * that scales the painter to the pixel size it needs. Small helpers build paths, then stroke them,
 * fill them or clear them out of what is already drawn, so holes in filled shapes become
 * transparent on a transparent pixmap. drawSymbol returns false for any symbol it has no case for,
 * so the caller can look elsewhere.
 */
#include "kit/SymbolDrawing.h"

#include <QGuiApplication>
#include <QPainter>
#include <QPainterPath>

#include <cmath>
#include <numbers>

namespace {

// Colour comes from the current pen, so every helper paints in whatever colour the caller set;
// round caps and joins soften stroke ends and corners.
QPen strokePen(const QPainter& painter, qreal width) {
    QPen pen(painter.pen().color(), width);
    pen.setCapStyle(Qt::RoundCap);
    pen.setJoinStyle(Qt::RoundJoin);
    return pen;
}

// Strokes a path in the symbol's colour with the given width.
void stroke(QPainter& painter, const QPainterPath& path, qreal width) {
    // Saved and restored so the width and empty brush do not carry into later parts of the same
    // symbol.
    painter.save();
    painter.setPen(strokePen(painter, width));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(path);
    painter.restore();
}

// Fills with the pen colour rather than the brush, so a caller only has to set the pen.
void fill(QPainter& painter, const QPainterPath& path) {
    painter.fillPath(path, painter.pen().color());
}

// Clears a stroke out of what was drawn (a check or a cross on a filled disc).
void cutOut(QPainter& painter, const QPainterPath& path, qreal width) {
    painter.save();
    // Clear mode makes every covered pixel transparent whatever the pen colour, so the width sets
    // how wide a gap opens in the fill.
    painter.setCompositionMode(QPainter::CompositionMode_Clear);
    painter.setPen(strokePen(painter, width));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(path);
    painter.restore();
}

// Four quadratic curves between the top, right, bottom and left tips, each pulled toward the
// centre, give concave sides; r is the distance from centre to each tip.
QPainterPath fourPointStar(QPointF c, qreal r) {
    QPainterPath path(QPointF(c.x(), c.y() - r));
    path.quadTo(c, QPointF(c.x() + r, c.y()));
    path.quadTo(c, QPointF(c.x(), c.y() + r));
    path.quadTo(c, QPointF(c.x() - r, c.y()));
    path.quadTo(c, QPointF(c.x(), c.y() - r));
    return path;
}

// A tick about origin in scale units: the short arm from (-4, 0) down to (-1, 3), the long arm up
// to (4.5, -3.5); at scale 0.9 it spans 7.65 units across.
QPainterPath checkPath(QPointF origin, qreal scale) {
    QPainterPath path(origin + QPointF(-4, 0) * scale);
    path.lineTo(origin + QPointF(-1, 3) * scale);
    path.lineTo(origin + QPointF(4.5, -3.5) * scale);
    return path;
}

// Two diagonals of a square 2r wide, kept as separate subpaths so the stroke draws no segment
// joining them.
QPainterPath crossPath(QPointF c, qreal r) {
    QPainterPath path(c + QPointF(-r, -r));
    path.lineTo(c + QPointF(r, r));
    path.moveTo(c + QPointF(r, -r));
    path.lineTo(c + QPointF(-r, r));
    return path;
}

// Traces a circle whose radius swings by ±bump twelve times around, giving twelve scallops with a
// bump tip at the top; 96 steps give eight points per scallop, and the angle runs clockwise from
// straight up.
QPainterPath sealPath(QPointF c, qreal radius, qreal bump) {
    QPainterPath path;
    constexpr int steps = 96;
    for (int i = 0; i <= steps; ++i) {
        const double a = 2 * std::numbers::pi * i / steps;
        const double r = radius + bump * std::cos(12 * a);
        const QPointF p(c.x() + r * std::sin(a), c.y() - r * std::cos(a));
        // The last step, i == steps, lands back on the first point, so the outline closes without
        // a gap.
        i == 0 ? path.moveTo(p) : path.lineTo(p);
    }
    path.closeSubpath();
    return path;
}

// A rounded box 18 wide and 15 tall plus an open line at y 13 that dips to 16 in the middle for
// the tray's lip; the tray and trayFull symbols share it.
QPainterPath trayPath() {
    QPainterPath path;
    path.addRoundedRect(QRectF(3, 5, 18, 15), 3, 3);
    path.moveTo(3, 13);
    path.lineTo(8, 13);
    path.lineTo(9.5, 16);
    path.lineTo(14.5, 16);
    path.lineTo(16, 13);
    path.lineTo(21, 13);
    return path;
}

// An open U from (8, 11) up to y 8, over the top of a circle 8 wide to x 16 and back down;
// stroked, not filled.
QPainterPath lockShackle() {
    QPainterPath path(QPointF(8, 11));
    path.lineTo(8, 8);
    path.arcTo(QRectF(8, 4, 8, 8), 180, -180);
    path.lineTo(16, 11);
    return path;
}

} // namespace

bool drawSymbol(QPainter& painter, Symbol symbol) {
    // Antialiasing is set without a save, so it stays on the caller's painter after return.
    painter.setRenderHint(QPainter::Antialiasing);
    switch (symbol) {
    case Symbol::sparkles:
        // Three stars of falling size: large at lower left, medium at upper right, small at upper
        // left.
        fill(painter, fourPointStar({9.5, 14.5}, 8.5));
        fill(painter, fourPointStar({18.5, 6}, 4.5));
        fill(painter, fourPointStar({5, 4.5}, 3));
        return true;
    case Symbol::lockShield: {
        QPainterPath shield(QPointF(12, 2));
        shield.lineTo(20.5, 5.5);
        shield.cubicTo(20.5, 14, 17, 19.5, 12, 22);
        shield.cubicTo(7, 19.5, 3.5, 14, 3.5, 5.5);
        shield.closeSubpath();
        // The shield is filled, then the lock's body is cleared out of it and its shackle cut as a
        // thin gap, so the lock shows as holes in the shield.
        fill(painter, shield);
        QPainterPath body;
        body.addRoundedRect(QRectF(8.5, 11, 7, 5.5), 1, 1);
        painter.save();
        // In Clear mode the fill colour does not matter; only the covered area does.
        painter.setCompositionMode(QPainter::CompositionMode_Clear);
        painter.fillPath(body, Qt::black);
        painter.restore();
        QPainterPath shackle(QPointF(10, 11));
        shackle.lineTo(10, 9.5);
        shackle.arcTo(QRectF(10, 7.5, 4, 4), 180, -180);
        shackle.lineTo(14, 11);
        cutOut(painter, shackle, 1.4);
        return true;
    }
    case Symbol::lock: {
        QPainterPath body;
        body.addRoundedRect(QRectF(5, 11, 14, 10), 2, 2);
        fill(painter, body);
        // Here the lock is drawn as ink, not holes: a filled body and a stroked shackle whose ends
        // at y 11 meet the body's top edge.
        stroke(painter, lockShackle(), 2.2);
        return true;
    }
    case Symbol::checkmarkSeal:
        // The outlined seal strokes both scallops and tick; the filled variant below fills the
        // seal and cuts the tick out of it.
        stroke(painter, sealPath({12, 12}, 9, 1.1), 1.6);
        stroke(painter, checkPath({12, 12.2}, 0.85), 1.8);
        return true;
    case Symbol::checkmarkSealFill:
        fill(painter, sealPath({12, 12}, 10, 1.2));
        cutOut(painter, checkPath({12, 12.2}, 0.9), 2.2);
        return true;
    case Symbol::checkmarkCircleFill: {
        QPainterPath disc;
        disc.addEllipse(QPointF(12, 12), 10, 10);
        fill(painter, disc);
        cutOut(painter, checkPath({12, 12.2}, 1.0), 2.4);
        return true;
    }
    case Symbol::xmarkCircleFill: {
        QPainterPath disc;
        disc.addEllipse(QPointF(12, 12), 10, 10);
        fill(painter, disc);
        cutOut(painter, crossPath({12, 12}, 4), 2.4);
        return true;
    }
    case Symbol::clockArrowCirclepath: {
        QPainterPath ring;
        // The ring starts at 200°, lower left in Qt's anticlockwise angles from three o'clock, and
        // runs 320° clockwise, leaving a 40° gap; the arrowhead sits near its start.
        ring.arcMoveTo(QRectF(3, 3, 18, 18), 200);
        ring.arcTo(QRectF(3, 3, 18, 18), 200, -320);
        stroke(painter, ring, 2);
        QPainterPath head(QPointF(2, 9));
        head.lineTo(4.2, 13.2);
        head.lineTo(8, 10.5);
        stroke(painter, head, 2);
        QPainterPath hands(QPointF(12, 7.5));
        hands.lineTo(12, 12);
        hands.lineTo(15, 14);
        stroke(painter, hands, 2);
        return true;
    }
    case Symbol::chevronRight: {
        // In right-to-left layouts the chevron is mirrored about x = 12 (9 ↔ 15, 16 ↔ 8), so it
        // points left.
        const bool rtl = QGuiApplication::layoutDirection() == Qt::RightToLeft;
        QPainterPath path(QPointF(rtl ? 15 : 9, 5));
        path.lineTo(rtl ? 8 : 16, 12);
        path.lineTo(rtl ? 15 : 9, 19);
        stroke(painter, path, 2.4);
        return true;
    }
    case Symbol::chevronUp: {
        QPainterPath path(QPointF(5, 15.5));
        path.lineTo(12, 8.5);
        path.lineTo(19, 15.5);
        stroke(painter, path, 2.4);
        return true;
    }
    case Symbol::arrowTurnUpRight: {
        QPainterPath path(QPointF(5, 21));
        path.lineTo(5, 15);
        path.cubicTo(5, 11, 7, 10, 11, 10);
        path.lineTo(19, 10);
        // moveTo begins a separate arrowhead whose two strokes meet the shaft's end at (19, 10)
        // with no connecting line.
        path.moveTo(14.5, 5.5);
        path.lineTo(19, 10);
        path.lineTo(14.5, 14.5);
        stroke(painter, path, 2.2);
        return true;
    }
    case Symbol::questionmarkSquareDashed: {
        // Drawn directly because stroke() would set a pen without the dashes.
        painter.save();
        QPen pen = strokePen(painter, 1.6);
        // Dash lengths are in pen widths: a 3.2-unit dash and a 2.56-unit gap at width 1.6.
        pen.setDashPattern({2.0, 1.6});
        painter.setPen(pen);
        painter.drawRoundedRect(QRectF(3, 3, 18, 18), 4, 4);
        painter.restore();
        QPainterPath mark(QPointF(9.2, 9.5));
        mark.cubicTo(9.2, 6.5, 14.8, 6.5, 14.8, 9.5);
        mark.cubicTo(14.8, 11.5, 12, 11.5, 12, 14);
        stroke(painter, mark, 1.8);
        QPainterPath dot;
        dot.addEllipse(QPointF(12, 17.3), 1.2, 1.2);
        fill(painter, dot);
        return true;
    }
    case Symbol::eyeSlash: {
        QPainterPath eye(QPointF(2, 12));
        eye.quadTo(12, 1, 22, 12);
        eye.quadTo(12, 23, 2, 12);
        stroke(painter, eye, 1.8);
        QPainterPath pupil;
        pupil.addEllipse(QPointF(12, 12), 3.2, 3.2);
        fill(painter, pupil);
        QPainterPath slash(QPointF(4, 3));
        slash.lineTo(20, 21);
        // A wide clear stroke first opens a gap through eye and pupil, then a narrower stroke on
        // the same line draws the slash, leaving 1.35 units clear on each side.
        cutOut(painter, slash, 4.5);
        stroke(painter, slash, 1.8);
        return true;
    }
    case Symbol::tray:
        stroke(painter, trayPath(), 1.8);
        return true;
    case Symbol::trayFull: {
        QPainterPath path = trayPath();
        // Two extra lines above the lip show the tray's contents.
        path.moveTo(7.5, 8);
        path.lineTo(16.5, 8);
        path.moveTo(7.5, 10.5);
        path.lineTo(16.5, 10.5);
        stroke(painter, path, 1.8);
        return true;
    }
    case Symbol::trayAndArrowDown: {
        // The tray is open at the top, its rim stopping at x 7 and 17 to leave room for the arrow
        // that runs from y 2 down to its head at y 14.
        QPainterPath path(QPointF(7, 8));
        path.lineTo(3, 8);
        path.lineTo(3, 20);
        path.lineTo(21, 20);
        path.lineTo(21, 8);
        path.lineTo(17, 8);
        path.moveTo(12, 2);
        path.lineTo(12, 14);
        path.moveTo(8, 10);
        path.lineTo(12, 14);
        path.lineTo(16, 10);
        stroke(painter, path, 1.8);
        return true;
    }
    case Symbol::plus:
    case Symbol::minus: {
        QPainterPath path(QPointF(5, 12));
        path.lineTo(19, 12);
        // Minus is only the horizontal bar; plus adds the vertical one.
        if (symbol == Symbol::plus) {
            path.moveTo(12, 5);
            path.lineTo(12, 19);
        }
        stroke(painter, path, 2.4);
        return true;
    }
    // Nothing is drawn for these, and the false result lets the caller look elsewhere.
    default:
        return false;
    }
}
