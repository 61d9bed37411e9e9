#include "kit/WrappedText.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QTextLayout>
#include <QTextOption>

#include <algorithm>
#include <cmath>

namespace {

bool breaksWords(QChar c) {
    return c.isSpace(); // the line separator that stands for a line feed included
}

// Whether a break right after the slash before `at` leaves some of the word
// (from `start`) before it: not after the slashes a path or address starts with.
bool leavesSomeOfTheWord(const QString& text, int start, int at) {
    for (int i = start; i < at - 1; ++i) {
        if (text[i].isLetterOrNumber())
            return true;
    }
    return false;
}

} // namespace

void layOutWrappedLine(QTextLine& line, const QString& text, const QFontMetricsF& metrics,
                       qreal width) {
    line.setLineWidth(width);
    const int start = line.textStart();
    const int end = start + line.textLength();
    // Only a break inside a word is looked at again.
    if (end <= start || end >= text.size() || breaksWords(text[end - 1]) || breaksWords(text[end]))
        return;
    int wordStart = end;
    while (wordStart > 0 && !breaksWords(text[wordStart - 1]))
        --wordStart;
    int wordEnd = end;
    while (wordEnd < text.size() && !breaksWords(text[wordEnd]))
        ++wordEnd;
    if (!QStringView(text).mid(wordStart, wordEnd - wordStart).contains(u'/'))
        return;
    const bool startsHere = wordStart <= start;
    const int from = std::max(wordStart, start);
    if (!startsHere && metrics.horizontalAdvance(text.mid(from, wordEnd - from)) <= width) {
        line.setNumColumns(wordStart - start); // the whole path on the next line
        return;
    }
    // After the last slash that fits on this line.
    for (int at = end; at > from; --at) {
        if (text[at - 1] == u'/' && text[at] != u'/' && leavesSomeOfTheWord(text, wordStart, at)) {
            line.setNumColumns(at - start);
            return;
        }
    }
    // No slash to break at here: the path starts on the next line, unless it
    // already starts this one.
    if (!startsHere)
        line.setNumColumns(wordStart - start);
}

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
        layOutWrappedLine(line, source, metrics, width);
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
