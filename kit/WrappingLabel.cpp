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

void WrappingLabel::prepare(QTextLayout& layout) const {
    QString shown = text();
    shown.replace(u'\n', QChar::LineSeparator); // the same length: positions stay
    layout.setText(shown);
    layout.setFont(font());
    QTextOption option(alignment() & Qt::AlignHorizontal_Mask);
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    option.setTextDirection(layoutDirection());
    layout.setTextOption(option);
}

int WrappingLabel::layOut(QTextLayout& layout, qreal width) const {
    const QString& shown = layout.text();
    const QFontMetricsF metrics(font());
    const qreal spacing = metrics.lineSpacing();
    int lines = 0;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        layOutWrappedLine(line, shown, metrics, std::max<qreal>(width, 1));
        line.setPosition(QPointF(0, lines * spacing));
        ++lines;
    }
    layout.endLayout();
    return lines;
}

WrappingLabel::Measures& WrappingLabel::measures() const {
    if (cache_.text != text() || cache_.font != font()) {
        cache_ = Measures();
        cache_.text = text();
        cache_.font = font();
    }
    return cache_;
}

const QTextLayout& WrappingLabel::linesAt(qreal width) const {
    Measures& known = measures();
    const Qt::Alignment horizontal = alignment() & Qt::AlignHorizontal_Mask;
    if (!known.shaped || known.shapedAlignment != horizontal ||
        known.shapedDirection != layoutDirection()) {
        // Shaped once for its text, font, alignment and direction; laid out
        // in lines again for each width, which is much cheaper.
        auto layout = std::make_shared<QTextLayout>();
        layout->setCacheEnabled(true); // keeps the shaped text between layouts
        prepare(*layout);
        known.shaped = std::move(layout);
        known.shapedAlignment = horizontal;
        known.shapedDirection = layoutDirection();
        known.laidOutWidth = -1;
    }
    if (known.laidOutWidth != width) {
        layOut(*known.shaped, width);
        known.laidOutWidth = width;
    }
    return *known.shaped;
}

int WrappingLabel::lineCountForWidth(int width) const {
    const QMargins m = contentsMargins();
    // Stored one above the width: a stored 0 is an empty place.
    const int key = std::max(width - m.left() - m.right(), 0) + 1;
    Measures& known = measures();
    for (const auto& [at, lines] : known.lines) {
        if (at == key)
            return lines;
    }
    // As wide as the widest line unwrapped, or wider: nothing wraps, and the
    // lines are those of the text laid out once unbounded. Most texts fit the
    // widths the layouts ask for, and each layout at a new width shapes the
    // text again.
    if (key - 1 >= naturalWidth() - 1)
        return known.unwrappedLines;
    const int lines = linesAt(key - 1).lineCount();
    known.lines[known.next] = {key, lines};
    known.next = (known.next + 1) % known.lines.size();
    return lines;
}

QStringList WrappingLabel::linesForWidth(int width) const {
    const QMargins m = contentsMargins();
    const QTextLayout& layout = linesAt(width - m.left() - m.right());
    const int count = layout.lineCount();
    QStringList lines;
    for (int i = 0; i < count; ++i)
        lines.append(text().mid(layout.lineAt(i).textStart(), layout.lineAt(i).textLength()));
    return lines;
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
    Measures& known = measures();
    if (known.natural >= 0)
        return known.natural;
    const QTextLayout& layout = linesAt(unbounded);
    const int lines = layout.lineCount();
    qreal widest = 0;
    for (int i = 0; i < lines; ++i)
        widest = std::max(widest, layout.lineAt(i).naturalTextWidth());
    // Whole pixels rounded up: a width rounded down would wrap the text it fits.
    known.natural = int(std::ceil(widest)) + 1;
    known.unwrappedLines = lines;
    return known.natural;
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
    const QTextLayout& layout = linesAt(box.width());
    const int lines = layout.lineCount();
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
    const QTextLayout& layout = linesAt(box.width());
    const int lines = layout.lineCount();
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
