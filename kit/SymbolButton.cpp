/*
 * Paints a symbol centred in a button slightly larger than it. The tint is chosen at each paint
 * from the enabled, pressed and hover state. The enter and leave handlers only track hover and
 * repaint, as the setters do.
 */
#include "kit/SymbolButton.h"

#include "kit/Controls.h"

#include <QPainter>

SymbolButton::SymbolButton(Symbol symbol, UiColor color, int px, QWidget* parent)
    : QAbstractButton(parent), symbol_(symbol), color_(color), px_(px) {
    setCursor(Qt::PointingHandCursor);
    // Reached by Tab but not by clicking, so a click leaves focus where it was.
    setFocusPolicy(Qt::TabFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void SymbolButton::setSymbol(Symbol symbol) {
    symbol_ = symbol;
    update();
}

void SymbolButton::setSymbolColor(UiColor color) {
    color_ = color;
    update();
}

QSize SymbolButton::sizeHint() const {
    // Two pixels of margin on each side: a 16 px symbol asks for 20 × 20.
    return {px_ + 4, px_ + 4};
}

void SymbolButton::enterEvent(QEnterEvent* event) {
    hovered_ = true;
    update();
    QAbstractButton::enterEvent(event);
}

void SymbolButton::leaveEvent(QEvent* event) {
    hovered_ = false;
    update();
    QAbstractButton::leaveEvent(event);
}

void SymbolButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    QColor color = uiColor(color_, palette());
    // Disabled dims first and wins over pressed; pressing lightens by 30% on a dark palette and
    // darkens on a light one; hover raises alpha by 30%, capped at 1.
    if (!isEnabled())
        color.setAlphaF(color.alphaF() * 0.4f);
    else if (isDown())
        color = isDark(palette()) ? color.lighter(130) : color.darker(130);
    else if (hovered_)
        color.setAlphaF(std::min(1.0f, color.alphaF() * 1.3f));
    const QRectF box((width() - px_) / 2.0, (height() - px_) / 2.0, px_, px_);
    paintSymbol(painter, symbol_, box, color);
    paintFocusFrame(painter, this, rect());
}
