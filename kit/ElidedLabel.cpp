/*
 * Draws one line of text shortened to fit the contents width, and supports mouse selection of it.
 * setText stores the raw text and its one-line form. shownText shortens that form with elidedLine,
 * and shownLine lays the result out in a QTextLayout and computes its origin. paintEvent draws
 * that layout with the selection's formats. The TextSelection member reaches the label only
 * through three callbacks: the shown text, the position under a point, and the text to copy. Three
 * mutable caches (Shortened, Advance, Drawn) store results together with the inputs that produced
 * them. Each cache is rebuilt when any of those inputs differ, because painting and layout ask for
 * these results repeatedly.
 */
#include "kit/ElidedLabel.h"

#include "kit/PlainText.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QPainter>
#include <QTextLayout>
#include <QTextOption>

#include <cmath>

ElidedLabel::ElidedLabel(QWidget* parent) : ElidedLabel(QString(), Qt::ElideMiddle, parent) {}

ElidedLabel::ElidedLabel(const QString& text, Qt::TextElideMode mode, QWidget* parent)
    : QFrame(parent), mode_(mode),
      selection_(this, {[this] { return shownText(); },
                        [this](QPointF point) { return positionAt(point); },
                        [this](int from, int to) { return copied(from, to); }}) {
    // The vertical size is fixed, because the label only ever has one line.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    setText(text);
}

void ElidedLabel::setText(const QString& text) {
    // displayed_ is null only before the first setText. This makes the constructor's call run in
    // full even for empty text.
    if (text == text_ && !displayed_.isNull())
        return;
    text_ = text;
    displayed_ = oneLine(text);
    // Selection positions refer to the old shown line, so they are cleared.
    selection_.clear();
    setAccessibleName(text);
    updateGeometry();
    updateToolTip();
    update();
}

QString ElidedLabel::shownText() const {
    const qreal width = contentsRect().width();
    Shortened& last = shortened_;
    // The cache is reused only when width, mode, one-line text and font all match.
    if (last.width != width || last.mode != mode_ || last.text != displayed_ ||
        last.font != font()) {
        last = {displayed_, font(), mode_, width,
                elidedLine(displayed_, QFontMetricsF(font()), mode_, width)};
    }
    return last.shown;
}

bool ElidedLabel::isElided() const {
    // As shownText decides, without shortening the text to know it.
    return mode_ != Qt::ElideNone && wholeAdvance() > contentsRect().width();
}

qreal ElidedLabel::wholeAdvance() const {
    // An advance of -1 means the text has not been measured yet.
    if (advance_.advance < 0 || advance_.text != displayed_ || advance_.font != font())
        advance_ = {displayed_, font(), QFontMetricsF(font()).horizontalAdvance(displayed_)};
    return advance_.advance;
}

void ElidedLabel::setElideMode(Qt::TextElideMode mode) {
    mode_ = mode;
    updateToolTip();
    update();
}

void ElidedLabel::setAlignment(Qt::Alignment alignment) {
    alignment_ = alignment;
    update();
}

void ElidedLabel::setShowsWholeTextAsToolTip(bool shows) {
    wholeTextToolTip_ = shows;
    // Turning the option on sets the tooltip at once; turning it off clears it.
    if (shows)
        updateToolTip();
    else
        setToolTip(QString());
}

QSize ElidedLabel::sizeHint() const {
    const QMargins m = contentsMargins();
    // Whole pixels rounded up: a width rounded down would elide the text it fits.
    const int advance = int(std::ceil(wholeAdvance())) + 1;
    return {advance + m.left() + m.right(), fontMetrics().height() + m.top() + m.bottom()};
}

QSize ElidedLabel::minimumSizeHint() const {
    // Room for a few characters around the ellipsis, but never more than the text needs.
    const QMargins m = contentsMargins();
    // If "…" is 8 pixels wide, the minimum is 24 pixels. A text 15 pixels wide (hint 16) gets a
    // minimum of 16 pixels instead.
    const int least = std::min(fontMetrics().horizontalAdvance(QStringLiteral("…")) * 3,
                               sizeHint().width() - m.left() - m.right());
    return {least + m.left() + m.right(), fontMetrics().height() + m.top() + m.bottom()};
}

void ElidedLabel::setSelectable(bool selectable) {
    selection_.setEnabled(selectable);
}

const QTextLayout& ElidedLabel::shownLine(QPointF& origin) const {
    const QRect box = contentsRect();
    const QString shown = shownText();
    Drawn& last = drawn_;
    if (!last.layout || last.shown != shown || last.font != font() || last.box != box ||
        last.alignment != alignment_ || last.direction != layoutDirection()) {
        auto layout = std::make_unique<QTextLayout>(shown, font());
        layout->setCacheEnabled(true); // kept whole for drawing
        // Only the horizontal alignment goes to the layout. The vertical placement is computed by
        // hand below.
        QTextOption option(alignment_ & Qt::AlignHorizontal_Mask);
        option.setWrapMode(QTextOption::NoWrap);
        option.setTextDirection(layoutDirection());
        layout->setTextOption(option);
        layout->beginLayout();
        QTextLine line = layout->createLine();
        qreal height = 0;
        if (line.isValid()) {
            // The line is as wide as the box, so the horizontal alignment applies within it.
            line.setLineWidth(box.width());
            line.setPosition(QPointF(0, 0));
            height = line.height();
        }
        layout->endLayout();
        qreal top = box.top();
        if (alignment_ & Qt::AlignBottom)
            top += box.height() - height;
        else if (!(alignment_ & Qt::AlignTop))
            top += (box.height() - height) / 2;
        last = {shown,
                font(),
                box,
                alignment_,
                layoutDirection(),
                std::move(layout),
                QPointF(box.left(), top)};
    }
    origin = last.origin;
    return *last.layout;
}

int ElidedLabel::positionAt(QPointF point) const {
    QPointF origin;
    const QTextLayout& layout = shownLine(origin);
    // The x is taken relative to the drawn origin. With no line, the position is 0.
    return layout.lineCount() > 0 ? layout.lineAt(0).xToCursor(point.x() - origin.x()) : 0;
}

QString ElidedLabel::copied(int from, int to) const {
    const QString shown = shownText();
    auto whole = [&](qsizetype start, qsizetype end) {
        // The full range returns text_ itself, with its original line breaks, rather than the
        // one-line form.
        return start == 0 && end == displayed_.size() ? text_ : displayed_.mid(start, end - start);
    };
    if (shown == displayed_)
        return whole(from, to);
    // The shown line is a start of the text, "…" and an end of the text.
    const QChar ellipsis(0x2026);
    // Every "…" in the shown line is tried, because the text itself may contain one. The first "…"
    // whose prefix and suffix both match displayed_ is used.
    for (qsizetype cut = shown.indexOf(ellipsis); cut >= 0;
         cut = shown.indexOf(ellipsis, cut + 1)) {
        const qsizetype tail = shown.size() - cut - 1;
        if (!displayed_.startsWith(QStringView(shown).left(cut)) ||
            !displayed_.endsWith(QStringView(shown).right(tail)))
            continue;
        const auto inText = [&](qsizetype at) {
            // Take displayed "abcdefghij" (10 characters) shown as "abc…hij" (7), with cut 3.
            // Shown position 3 maps to 3, and position 4 (after the "…") maps to 10 − 3 = 7. So
            // selecting just the "…" copies "defg".
            return at <= cut ? at : displayed_.size() - (shown.size() - at);
        };
        return whole(inText(from), inText(to));
    }
    // If no split matches, the shown characters are copied as they are.
    return shown.mid(from, to - from);
}

bool ElidedLabel::event(QEvent* event) {
    // The selection sees each event first, and consumes the ones it handles.
    if (selection_.handle(event))
        return true;
    return QFrame::event(event);
}

void ElidedLabel::paintEvent(QPaintEvent* event) {
    QFrame::paintEvent(event);
    QPainter painter(this);
    painter.setPen(palette().color(foregroundRole()));
    QPointF origin;
    shownLine(origin).draw(&painter, origin, selection_.formats(palette()));
}

void ElidedLabel::resizeEvent(QResizeEvent* event) {
    QFrame::resizeEvent(event);
    // Whether the text is elided depends on the width, so the tooltip is updated.
    updateToolTip();
}

void ElidedLabel::changeEvent(QEvent* event) {
    QFrame::changeEvent(event);
    if (event->type() == QEvent::FontChange) {
        // The size hints depend on the font's advance. The caches notice the new font by
        // themselves.
        updateGeometry();
        updateToolTip();
    }
}

void ElidedLabel::updateToolTip() {
    // The tooltip shows the one-line form, and only while the text is shortened.
    if (wholeTextToolTip_)
        setToolTip(isElided() ? plainToolTip(displayed_) : QString());
}
