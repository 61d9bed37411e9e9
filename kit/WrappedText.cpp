#include "kit/WrappedText.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QTextLayout>
#include <QTextOption>

#include <algorithm>
#include <cmath>

QList<WrappedText::Line> WrappedText::lines() const {
    QList<Line> result;
    if (width <= 0 || text.isEmpty())
        return result;
    const QFontMetricsF metrics(font);
    const qreal lineHeight = metrics.lineSpacing();
    const int byHeight = std::max(1, int(std::floor((maxHeight + metrics.leading()) / lineHeight)));
    const int limit = maxLines > 0 ? std::min(maxLines, byHeight) : byHeight;

    QString source = text;
    source.replace(u'\n', QChar::LineSeparator);
    QTextLayout layout(source, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    bool leftOver = false;
    int lastStart = 0;
    while (true) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(width);
        if (result.size() == limit) {
            leftOver = true;
            break;
        }
        lastStart = line.textStart();
        QString piece = source.mid(line.textStart(), line.textLength());
        while (!piece.isEmpty() && (piece.back() == QChar::LineSeparator || piece.back().isSpace()))
            piece.chop(1);
        result.append({piece, metrics.horizontalAdvance(piece)});
    }
    layout.endLayout();
    if (leftOver && !result.isEmpty()) {
        // The rest of the text from the last line on, shortened to the width.
        QString rest = source.mid(lastStart);
        rest.replace(QChar::LineSeparator, u' ');
        const QString elided = metrics.elidedText(rest, Qt::ElideRight, width);
        Line& last = result.last();
        last.text = elided;
        last.width = metrics.horizontalAdvance(elided);
    }
    return result;
}

QSizeF WrappedText::size() const {
    const QList<Line> shown = lines();
    qreal widest = 0;
    for (const Line& line : shown)
        widest = std::max(widest, line.width);
    return {std::min(widest, width), shown.size() * QFontMetricsF(font).lineSpacing()};
}

void WrappedText::paint(QPainter& painter, const QRectF& rect) const {
    const QFontMetricsF metrics(font);
    painter.save();
    painter.setFont(font);
    qreal y = rect.top();
    for (const Line& line : lines()) {
        qreal x = rect.left();
        if (alignment & Qt::AlignHCenter)
            x += (rect.width() - line.width) / 2;
        else if (alignment & Qt::AlignRight)
            x += rect.width() - line.width;
        painter.drawText(QPointF(x, y + metrics.ascent()), line.text);
        y += metrics.lineSpacing();
    }
    painter.restore();
}
