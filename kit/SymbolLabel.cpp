#include "kit/SymbolLabel.h"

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

void SymbolLabel::setColor(UiColor color, double opacity) {
    color_ = color;
    opacity_ = opacity;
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
    // The application's palette: a parent may tint its own text roles.
    QColor color = uiColor(color_);
    color.setAlphaF(float(color.alphaF() * opacity_));
    const int px = side();
    paintSymbol(painter, symbol_, QRectF((width() - px) / 2.0, (height() - px) / 2.0, px, px),
                color);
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
