#pragma once

#include <QFont>

#include <optional>

class QWidget;

// The text styles of the interface, from the largest title down to the
// smallest caption. Each is a factor of the application's body font, so the
// whole interface follows the desktop's font size.
enum class TextStyle {
    largeTitle,
    title,
    title2,
    title3,
    headline,
    body,
    callout,
    subheadline,
    footnote,
    caption,
    caption2,
};

// The font of a text style. Without a weight the style's own is used (bold for
// headlines, medium for the second caption, regular otherwise). Mono gives the
// system's fixed-width font at the same size.
QFont uiFont(TextStyle style, std::optional<QFont::Weight> weight = {}, bool mono = false);

// A font for a size given in the interface's own points (the chart's fixed
// sizes): scaled from a 13-point body to the application's body font.
QFont pointFont(double points, QFont::Weight weight = QFont::Normal, bool mono = false);

// Sets a widget's font to a text style and keeps it so when the application's
// font changes.
void setUiFont(QWidget* widget, TextStyle style, std::optional<QFont::Weight> weight = {},
               bool mono = false);
