#include "views/kit/SymbolLabel.h"

#include <QEvent>
#include <QFontMetrics>
#include <QPainter>

#include <cmath>

SymbolLabel::SymbolLabel(Symbol symbol, UiColor color, TextStyle style, QWidget* parent)
    : QWidget(parent), symbol_(symbol), color_(color), style_(style) {
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

SymbolLabel::SymbolLabel(Symbol symbol, UiColor color, int px, QWidget* parent)
    : QWidget(parent), symbol_(symbol), color_(color), px_(px) {
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void SymbolLabel::setSymbol(Symbol symbol) {
    symbol_ = symbol;
    update();
}

void SymbolLabel::setColor(UiColor color) {
    color_ = color;
    update();
}

int SymbolLabel::side() const {
    if (px_ > 0)
        return px_;
    // A symbol in a line of text is about as tall as the line's capitals and
    // descenders together: a little more than the font's pixel size.
    return int(std::lround(QFontMetrics(uiFont(style_)).height() * 0.95));
}

QSize SymbolLabel::sizeHint() const {
    return {side(), side()};
}

void SymbolLabel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    paintSymbol(painter, symbol_, QRectF(rect()), uiColor(color_, palette()));
}

void SymbolLabel::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    switch (event->type()) {
    case QEvent::ApplicationFontChange:
    case QEvent::FontChange:
        updateGeometry();
        update();
        break;
    case QEvent::PaletteChange:
    case QEvent::ApplicationPaletteChange:
        update();
        break;
    default:
        break;
    }
}
