#include "kit/ElidedLabel.h"

#include "kit/PlainText.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

ElidedLabel::ElidedLabel(QWidget* parent) : ElidedLabel(QString(), Qt::ElideMiddle, parent) {}

ElidedLabel::ElidedLabel(const QString& text, Qt::TextElideMode mode, QWidget* parent)
    : QFrame(parent), mode_(mode) {
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    setText(text);
}

void ElidedLabel::setText(const QString& text) {
    if (text == text_ && !displayed_.isNull())
        return;
    text_ = text;
    displayed_ = oneLine(text);
    setAccessibleName(text);
    updateGeometry();
    updateToolTip();
    update();
}

QString ElidedLabel::shownText() const {
    return fontMetrics().elidedText(displayed_, mode_, contentsRect().width());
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
    if (shows)
        updateToolTip();
    else
        setToolTip(QString());
}

QSize ElidedLabel::sizeHint() const {
    const QMargins m = contentsMargins();
    // Whole pixels rounded up: a width rounded down would elide the text it fits.
    const int advance = int(std::ceil(QFontMetricsF(font()).horizontalAdvance(displayed_))) + 1;
    return {advance + m.left() + m.right(), fontMetrics().height() + m.top() + m.bottom()};
}

QSize ElidedLabel::minimumSizeHint() const {
    // Room for a few characters around the ellipsis, but never more than the text needs.
    const QMargins m = contentsMargins();
    const int least = std::min(fontMetrics().horizontalAdvance(QStringLiteral("…")) * 3,
                               sizeHint().width() - m.left() - m.right());
    return {least + m.left() + m.right(), fontMetrics().height() + m.top() + m.bottom()};
}

void ElidedLabel::paintEvent(QPaintEvent* event) {
    QFrame::paintEvent(event);
    QPainter painter(this);
    painter.setPen(palette().color(foregroundRole()));
    painter.drawText(contentsRect(), int(alignment_) | Qt::TextSingleLine, shownText());
}

void ElidedLabel::resizeEvent(QResizeEvent* event) {
    QFrame::resizeEvent(event);
    updateToolTip();
}

void ElidedLabel::changeEvent(QEvent* event) {
    QFrame::changeEvent(event);
    if (event->type() == QEvent::FontChange) {
        updateGeometry();
        updateToolTip();
    }
}

void ElidedLabel::updateToolTip() {
    if (wholeTextToolTip_)
        setToolTip(isElided() ? plainToolTip(displayed_) : QString());
}
