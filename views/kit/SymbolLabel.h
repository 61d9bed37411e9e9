#pragma once

#include "views/kit/Symbols.h"
#include "views/kit/UiColors.h"
#include "views/kit/UiFont.h"

#include <QWidget>

// A symbol standing beside text, sized to a text style (or to a fixed number
// of pixels) and tinted in a named colour read when it paints, so it follows
// the application's palette and font.
class SymbolLabel : public QWidget {
    Q_OBJECT

public:
    SymbolLabel(Symbol symbol, UiColor color, TextStyle style, QWidget* parent = nullptr);
    SymbolLabel(Symbol symbol, UiColor color, int px, QWidget* parent = nullptr);

    void setSymbol(Symbol symbol);
    void setColor(UiColor color);
    Symbol symbol() const { return symbol_; }
    UiColor color() const { return color_; }
    int side() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    Symbol symbol_;
    UiColor color_;
    TextStyle style_ = TextStyle::body;
    int px_ = 0; // 0: sized by the text style
};
