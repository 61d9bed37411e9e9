#pragma once

#include <QFont>
#include <QRectF>
#include <QString>

class QPainter;

// Text wrapped into a box of a given width: at word boundaries, or anywhere
// when one word is wider than the box, and never taller than the box or more
// lines than asked. When the text does not fit, its last shown line ends in
// "…". Explicit line breaks start a new line.
struct WrappedText {
    QString text;
    QFont font;
    qreal width = 0;
    qreal maxHeight = 1e9;
    int maxLines = 0; // 0: as many as the height allows
    Qt::Alignment alignment = Qt::AlignLeft;

    struct Line {
        QString text;
        qreal width;
    };

    // The lines that fit, the last one shortened when text was left over.
    QList<Line> lines() const;
    // The size the shown lines take.
    QSizeF size() const;
    // Paints the lines from the top of the rectangle, aligned horizontally.
    void paint(QPainter& painter, const QRectF& rect) const;
};
