/*
 * A fixed square widget that draws one symbol with paintSymbol. The setters store their values and
 * schedule a repaint, and the colour is resolved at paint time.
 */
#include "views/kit/SymbolLabel.h"

#include <QPainter>

SymbolLabel::SymbolLabel(Symbol symbol, UiColor color, int px, QWidget* parent)
    : QWidget(parent), symbol_(symbol), color_(color), px_(px) {
    setFixedSize(px, px);
}

void SymbolLabel::setSymbol(Symbol symbol) {
    symbol_ = symbol;
    update();
}

void SymbolLabel::setSymbolColor(UiColor color, double opacity) {
    color_ = color;
    opacity_ = opacity;
    update();
}

void SymbolLabel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    QColor color = uiColor(color_); // the application's: a parent may tint its own text
    // Opacity multiplies the colour's own alpha, so alpha 0.8 at opacity 0.5 draws at 0.4.
    color.setAlphaF(float(color.alphaF() * opacity_));
    paintSymbol(painter, symbol_, QRectF(0, 0, px_, px_), color);
}
