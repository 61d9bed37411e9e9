#pragma once

#include <QFont>
#include <QRectF>
#include <QString>

class QPainter;

class QFontMetricsF;
class QTextLine;

// Lays out a line of a QTextLayout at a width, as every wrapping text of the
// windows breaks: at word boundaries, or anywhere inside a word wider than
// the line. A path or an address (a word that holds a slash) is never broken
// where it fits a line of its own: it starts the next line instead. Where it
// does not fit, it breaks only after one of its slashes (not the ones it
// starts with), and anywhere only inside a part between slashes that is
// itself wider than the line. text is the layout's text.
void layOutWrappedLine(QTextLine& line, const QString& text, const QFontMetricsF& metrics,
                       qreal width);

// Text wrapped into a box of a given width, lines broken as
// layOutWrappedLine breaks them, and never taller than the box or more lines
// than asked. When the text does not fit, its last shown line ends in "…".
// Explicit line breaks start a new line.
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
