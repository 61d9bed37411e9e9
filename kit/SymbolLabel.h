#pragma once

#include "kit/Symbols.h"
#include "kit/UiColors.h"
#include "kit/UiFont.h"

#include <QWidget>

// A symbol that is not a control, standing beside text: sized to a text style
// (or to a fixed number of pixels) and tinted in a named colour, at an
// opacity, read when it paints, so it follows the application's palette and
// font.
class SymbolLabel : public QWidget {
    Q_OBJECT

public:
    SymbolLabel(Symbol symbol, UiColor color, TextStyle style, QWidget* parent = nullptr);
    SymbolLabel(Symbol symbol, UiColor color, int px, QWidget* parent = nullptr);

    void setSymbol(Symbol symbol);
    void setColor(UiColor color, double opacity = 1);
    Symbol symbol() const { return symbol_; }
    UiColor color() const { return color_; }
    double opacity() const { return opacity_; }
    int side() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    Symbol symbol_;
    UiColor color_;
    double opacity_ = 1;
    TextStyle style_ = TextStyle::body;
    int px_ = 0; // 0: sized by the text style
};
