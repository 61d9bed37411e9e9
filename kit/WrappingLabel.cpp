#include "kit/WrappingLabel.h"

#include "kit/WrappedText.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QTextLayout>
#include <QTextOption>

#include <algorithm>
#include <cmath>

namespace {

// Widths in average characters: the width a wrapping label asks for at most,
// and the least it can do with.
constexpr int preferredCharacters = 60;
constexpr int leastCharacters = 10;

// Wider than any screen: nothing wraps.
constexpr qreal unbounded = 1e7;

} // namespace

WrappingLabel::WrappingLabel(const QString& text, QWidget* parent)
    : QLabel(parent), selection_(this, {[this] { return this->text(); },
                                        [this](QPointF point) { return positionAt(point); },
                                        {}}) {
    setTextFormat(Qt::PlainText);
    setWordWrap(true);
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
    setText(text);
}

void WrappingLabel::setMaximumLines(int lines) {
    maximumLines_ = std::max(0, lines);
    updateGeometry();
    update();
}

void WrappingLabel::setSelectable(bool selectable) {
    selection_.setEnabled(selectable);
}

int WrappingLabel::layOut(QTextLayout& layout, qreal width) const {
    QString shown = text();
    shown.replace(u'\n', QChar::LineSeparator); // the same length: positions stay
    layout.setText(shown);
    layout.setFont(font());
    QTextOption option(alignment() & Qt::AlignHorizontal_Mask);
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    option.setTextDirection(layoutDirection());
    layout.setTextOption(option);
    const qreal spacing = QFontMetricsF(font()).lineSpacing();
    int lines = 0;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(std::max<qreal>(width, 1));
        line.setPosition(QPointF(0, lines * spacing));
        ++lines;
    }
    layout.endLayout();
    return lines;
}

int WrappingLabel::lineCountForWidth(int width) const {
    const QMargins m = contentsMargins();
    const int inner = width - m.left() - m.right();
    if (cache_.width != inner || cache_.text != text() || cache_.font != font()) {
        QTextLayout layout;
        cache_ = {text(), font(), inner, layOut(layout, inner)};
    }
    return cache_.lines;
}

int WrappingLabel::linesHeight(int lines) const {
    return int(std::ceil(lines * QFontMetricsF(font()).lineSpacing()));
}

bool WrappingLabel::hasHeightForWidth() const {
    return true;
}

int WrappingLabel::heightForWidth(int width) const {
    int lines = lineCountForWidth(width);
    if (maximumLines_ > 0)
        lines = std::min(lines, maximumLines_);
    const QMargins m = contentsMargins();
    return linesHeight(lines) + m.top() + m.bottom();
}

int WrappingLabel::naturalWidth() const {
    QTextLayout layout;
    const int lines = layOut(layout, unbounded);
    qreal widest = 0;
    for (int i = 0; i < lines; ++i)
        widest = std::max(widest, layout.lineAt(i).naturalTextWidth());
    // Whole pixels rounded up: a width rounded down would wrap the text it fits.
    return int(std::ceil(widest)) + 1;
}

QSize WrappingLabel::sizeHint() const {
    const QMargins m = contentsMargins();
    const int preferred = fontMetrics().averageCharWidth() * preferredCharacters;
    const int width =
        std::min(std::min(naturalWidth(), preferred) + m.left() + m.right(), maximumWidth());
    return {width, heightForWidth(width)};
}

QSize WrappingLabel::minimumSizeHint() const {
    const QMargins m = contentsMargins();
    const int least = fontMetrics().averageCharWidth() * leastCharacters;
    const int width = std::min(naturalWidth(), least) + m.left() + m.right();
    // One line: the layouts give the label its height for the width it gets.
    return {width, linesHeight(1) + m.top() + m.bottom()};
}

int WrappingLabel::positionAt(QPointF point) const {
    const QRect box = contentsRect();
    QTextLayout layout;
    const int lines = layOut(layout, box.width());
    if (lines == 0)
        return 0;
    const qreal spacing = QFontMetricsF(font()).lineSpacing();
    const QPointF inside = point - QPointF(box.topLeft());
    const int row = std::clamp(int(std::floor(inside.y() / spacing)), 0, lines - 1);
    return layout.lineAt(row).xToCursor(inside.x());
}

bool WrappingLabel::event(QEvent* event) {
    if (selection_.handle(event))
        return true;
    return QLabel::event(event);
}

void WrappingLabel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setPen(palette().color(foregroundRole()));
    const QRect box = contentsRect();
    QTextLayout layout;
    const int lines = layOut(layout, box.width());
    if (maximumLines_ > 0 && lines > maximumLines_) {
        // The lines that fit, the last one shortened.
        WrappedText shown;
        shown.text = text();
        shown.font = font();
        shown.width = box.width();
        shown.maxLines = maximumLines_;
        shown.alignment = alignment() & Qt::AlignHorizontal_Mask;
        shown.paint(painter, QRectF(box));
        return;
    }
    layout.draw(&painter, QPointF(box.topLeft()), selection_.formats(palette()));
}
