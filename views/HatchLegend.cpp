/*
 * Draws a small legend: a translucent capsule holding a green swatch crossed by white diagonal
 * stripes, with a caption to its right. sizeHint adds up the margins, swatch, gap and caption
 * width so the widget fits its content exactly, and a font change calls updateGeometry so that
 * layouts ask for that size again. paintEvent paints the capsule, then the swatch in its own
 * translated and clipped coordinates from swatchLines, then the caption.
 */
#include "views/HatchLegend.h"

#include "kit/UiColors.h"
#include "kit/UiFont.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace {

// Logical pixels: sideMargin pads the left and right ends, endMargin pads top and bottom, and
// spacing separates the swatch from the caption.
constexpr qreal swatchWidth = 18;
constexpr qreal swatchHeight = 12;
constexpr qreal sideMargin = 8;
constexpr qreal endMargin = 4;
constexpr qreal spacing = 6;

} // namespace

HatchLegend::HatchLegend(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_TranslucentBackground);
    setUiFont(this, TextStyle::caption);
}

QString HatchLegend::caption() const {
    return tr("Safe to delete (AI)");
}

// The sum is rounded up so a fractional caption advance never cuts off the last glyph; for
// example, a caption 110 wide in a font 15 high gives 8+18+6+110+8 = 150 by 15+8 = 23.
QSize HatchLegend::sizeHint() const {
    const QFontMetricsF metrics(font());
    const qreal width =
        sideMargin + swatchWidth + spacing + metrics.horizontalAdvance(caption()) + sideMargin;
    const qreal height = std::max(swatchHeight, metrics.height()) + 2 * endMargin;
    return {int(std::ceil(width)), int(std::ceil(height))};
}

// Each stripe climbs h while moving h to the right, and starting at x = -h makes the first stripe
// end at the top-left corner; for 18 by 12 the stripes start at x = -12, -7, -2, 3, 8 and 13, and
// the parts that fall outside the swatch are clipped when painted.
std::vector<QLineF> HatchLegend::swatchLines(QSizeF size) {
    std::vector<QLineF> lines;
    const qreal w = size.width();
    const qreal h = size.height();
    for (qreal x = -h; x < w; x += 5)
        lines.emplace_back(x, h, x + h, 0);
    return lines;
}

// A new font changes the caption's metrics and so sizeHint.
void HatchLegend::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::FontChange)
        updateGeometry();
}

void HatchLegend::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QPalette& colors = palette();
    const QRectF bounds = QRectF(rect());

    QColor capsuleFill = uiColor(UiColor::controlBackground, colors);
    capsuleFill.setAlphaF(0.9f);
    QPainterPath capsule;
    // A radius of half the height gives fully round ends, and the 0.9 alpha lets a little of what
    // lies behind show through the translucent background.
    capsule.addRoundedRect(bounds, bounds.height() / 2, bounds.height() / 2);
    painter.fillPath(capsule, capsuleFill);

    // The swatch, drawn in its own coordinates.
    const QRectF swatch(sideMargin, (bounds.height() - swatchHeight) / 2, swatchWidth,
                        swatchHeight);
    painter.save();
    painter.translate(swatch.topLeft());
    QPainterPath outline;
    outline.addRoundedRect(QRectF(0, 0, swatchWidth, swatchHeight), 3, 3);
    QColor green = uiColor(UiColor::green, colors);
    green.setAlphaF(0.55f);
    painter.fillPath(outline, green);
    // The clip is set after the fill so stripes that run past the rounded corners are cut off, and
    // restore() later keeps both the translation and the clip away from the caption.
    painter.setClipPath(outline);
    QColor stripe(Qt::white);
    stripe.setAlphaF(0.8f);
    painter.setPen(QPen(stripe, 1.5));
    for (const QLineF& line : swatchLines({swatchWidth, swatchHeight}))
        painter.drawLine(line);
    painter.restore();

    painter.setFont(font());
    painter.setPen(uiColor(UiColor::secondaryLabel, colors));
    // The caption takes everything to the right of the swatch and is centred vertically over the
    // full height.
    const QRectF text(swatch.right() + spacing, 0, bounds.width() - swatch.right() - spacing,
                      bounds.height());
    painter.drawText(text, Qt::AlignLeft | Qt::AlignVCenter, caption());
}
