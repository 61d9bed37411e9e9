#pragma once

#include <QColor>
#include <QPalette>

class QWidget;

// The named colours of the interface, read from the palette at the moment
// they are needed, so the dark appearance follows the palette.
enum class UiColor {
    accent,
    controlBackground,
    windowBackground,
    underPageBackground,
    separator,
    label,
    secondaryLabel,
    tertiaryLabel,
    quaternaryLabel,
    orange,
    green,
    red,
    grey,
};

// Whether a palette is dark: its window is darker than its text.
bool isDark(const QPalette& palette);

// A named colour for a palette (the application's palette by default).
QColor uiColor(UiColor color, const QPalette& palette);
QColor uiColor(UiColor color);

// Paints a widget's text (WindowText and Text roles) in a named colour and
// keeps it so when the application's palette changes.
void setTextColor(QWidget* widget, UiColor color);
