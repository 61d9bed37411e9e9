#pragma once

#include "views/kit/Symbols.h"
#include "views/kit/UiColors.h"

#include <QWidget>

// A symbol on its own, not a control: tinted in a named colour (at an
// opacity) read from the palette each time it is drawn.
class SymbolLabel : public QWidget {
    Q_OBJECT

public:
    SymbolLabel(Symbol symbol, UiColor color, int px, QWidget* parent = nullptr);

    void setSymbol(Symbol symbol);
    void setSymbolColor(UiColor color, double opacity = 1);
    Symbol symbol() const { return symbol_; }
    UiColor symbolColor() const { return color_; }

    QSize sizeHint() const override { return {px_, px_}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Symbol symbol_;
    UiColor color_;
    double opacity_ = 1;
    int px_;
};
