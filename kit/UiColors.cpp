/*
 * Turns each named colour into a colour for a given palette. Some are palette roles, some are the
 * window text with an alpha, and some are fixed pairs picked by isDark. setTextColor registers an
 * applier with StyleBinding, which builds the text colours again from the application palette each
 * time it runs.
 */
#include "kit/UiColors.h"

#include "kit/StyleBinding.h"

#include <QApplication>
#include <QWidget>

namespace {

QColor withAlpha(QColor color, double alpha) {
    color.setAlphaF(float(alpha));
    return color;
}

} // namespace

bool isDark(const QPalette& palette) {
    // Equal lightness counts as light.
    return palette.color(QPalette::Window).lightness() <
           palette.color(QPalette::WindowText).lightness();
}

QColor uiColor(UiColor color, const QPalette& palette) {
    const bool dark = isDark(palette);
    const QColor text = palette.color(QPalette::WindowText);
    switch (color) {
    case UiColor::accent:
        return palette.color(QPalette::Highlight);
    case UiColor::controlBackground:
        return palette.color(QPalette::Base);
    case UiColor::windowBackground:
        return palette.color(QPalette::Window);
    case UiColor::underPageBackground:
        // darker(133) cuts the window colour's value to about three quarters in dark mode, and
        // darker(106) to about 94% in light mode.
        return palette.color(QPalette::Window).darker(dark ? 133 : 106);
    case UiColor::separator:
        return withAlpha(text, 0.12);
    case UiColor::label:
        return text;
    case UiColor::secondaryLabel:
        return withAlpha(text, 0.55);
    case UiColor::tertiaryLabel:
        return withAlpha(text, 0.30);
    case UiColor::quaternaryLabel:
        return withAlpha(text, 0.12);
    case UiColor::orange:
        return dark ? QColor(0xFF, 0x9F, 0x0A) : QColor(0xFF, 0x95, 0x00);
    case UiColor::green:
        return dark ? QColor(0x32, 0xD7, 0x4B) : QColor(0x28, 0xCD, 0x41);
    case UiColor::red:
        return dark ? QColor(0xFF, 0x45, 0x3A) : QColor(0xFF, 0x3B, 0x30);
    case UiColor::grey:
        return dark ? QColor(0x98, 0x98, 0x9D) : QColor(0x8E, 0x8E, 0x93);
    }
    // This is reached only for a value outside the enum.
    return text;
}

QColor uiColor(UiColor color) {
    return uiColor(color, QApplication::palette());
}

void setTextColor(QWidget* widget, UiColor color) {
    StyleBinding::of(widget).setColorApplier([widget, color] {
        // Only the text roles are the widget's own; the rest follows the application.
        QPalette palette;
        const QColor value = uiColor(color, QApplication::palette());
        palette.setColor(QPalette::WindowText, value);
        palette.setColor(QPalette::Text, value);
        widget->setPalette(palette);
    });
}
