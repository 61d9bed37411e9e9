#pragma once

#include "kit/Symbols.h"
#include "kit/UiColors.h"

#include <QAbstractButton>

// A borderless button that shows only its symbol, tinted in a named colour
// (dimmer while disabled, stronger under the pointer or while pressed).
class SymbolButton : public QAbstractButton {
    Q_OBJECT

public:
    SymbolButton(Symbol symbol, UiColor color, int px, QWidget* parent = nullptr);

    void setSymbol(Symbol symbol);
    void setSymbolColor(UiColor color);
    Symbol symbol() const { return symbol_; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    Symbol symbol_;
    UiColor color_;
    int px_;
    bool hovered_ = false;
};
