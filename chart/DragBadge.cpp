/*
 * Renders the drag badge into a pixmap: it measures name and size in their own fonts, fits them on
 * one line of 260 points, then paints an accent capsule and white text at the given device pixel
 * ratio.
 */
#include "chart/DragBadge.h"

#include "kit/PlainText.h"
#include "kit/UiFont.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

QPixmap dragBadge(const QString& name, const QString& size, const QColor& accent,
                  qreal devicePixelRatio) {
    constexpr qreal textWidth = 260;
    const QFont nameFont = pointFont(12, QFont::DemiBold);
    const QFont sizeFont = pointFont(11);
    const QFontMetricsF nameMetrics(nameFont);
    const QFontMetricsF sizeMetrics(sizeFont);
    const QString sizeText = QStringLiteral("  ") + size;

    // One line, cut at its end when it is too wide: the size goes first.
    QString shownName = name;
    QString shownSize = sizeText;
    // A name too wide on its own is elided at its end, and the size is dropped altogether.
    if (nameMetrics.horizontalAdvance(name) > textWidth) {
        shownName = elidedLine(name, nameMetrics, Qt::ElideRight, textWidth);
        shownSize.clear();
    } else {
        // Otherwise the size gets whatever width the name leaves; if eliding leaves nothing but
        // spaces, it is not drawn.
        const qreal left = textWidth - nameMetrics.horizontalAdvance(name);
        shownSize = sizeMetrics.elidedText(sizeText, Qt::ElideRight, left);
        if (shownSize.trimmed().isEmpty())
            shownSize.clear();
    }
    const qreal measured =
        nameMetrics.horizontalAdvance(shownName) + sizeMetrics.horizontalAdvance(shownSize);
    // 20 points of padding, 10 on each side to match the text's x of 10, capped at 280.
    const qreal width = std::min(std::ceil(measured) + 20, 280.0);
    constexpr qreal height = 26;

    // The pixel size is the point size times the ratio, rounded up: 200 × 26 at ratio 2 becomes
    // 400 × 52 pixels, and painting still works in points.
    QPixmap badge(
        QSize(int(std::ceil(width * devicePixelRatio)), int(std::ceil(height * devicePixelRatio))));
    badge.setDevicePixelRatio(devicePixelRatio);
    badge.fill(Qt::transparent);
    QPainter painter(&badge);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    QPainterPath capsule;
    // A corner radius of 13, half the height, makes both ends semicircles.
    capsule.addRoundedRect(QRectF(0, 0, width, height), 13, 13);
    painter.fillPath(capsule, accent);

    // Both parts share the name's baseline, the line centred in the badge.
    const qreal baseline = (height - nameMetrics.height()) / 2 + nameMetrics.ascent();
    painter.setFont(nameFont);
    painter.setPen(Qt::white);
    painter.drawText(QPointF(10, baseline), shownName);
    if (!shownSize.isEmpty()) {
        QColor dimmed(Qt::white);
        dimmed.setAlphaF(0.85f);
        painter.setFont(sizeFont);
        painter.setPen(dimmed);
        // The size begins where the shown name's advance ends.
        painter.drawText(QPointF(10 + nameMetrics.horizontalAdvance(shownName), baseline),
                         shownSize);
    }
    return badge;
}
