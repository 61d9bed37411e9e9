#pragma once

#include "kit/UiColors.h"
#include "kit/UiFont.h"

#include <QEasingCurve>
#include <QString>

#include <optional>

class QAbstractButton;
class QAbstractScrollArea;
class QFrame;
class QLabel;
class QWidget;
class WrappingLabel;

// A label showing text exactly as written (never as markup), in a text style
// and a named colour.
QLabel* plainLabel(const QString& text, TextStyle style, UiColor color = UiColor::label,
                   std::optional<QFont::Weight> weight = {}, QWidget* parent = nullptr);

// A label whose plain text wraps over as many lines as it needs (see
// WrappingLabel), in a text style and a named colour.
WrappingLabel* wrappingLabel(const QString& text, TextStyle style, UiColor color = UiColor::label,
                             QWidget* parent = nullptr);

// A label with rich text made by inlineBold: "**bold**" parts in bold.
QLabel* boldMarkedLabel(const QString& text, TextStyle style, UiColor color = UiColor::label,
                        QWidget* parent = nullptr);

// Control sizes: large buttons are taller and wider than the style's default,
// small ones use a smaller font.
void makeLarge(QAbstractButton* button);
void makeSmall(QAbstractButton* button);

// A thin horizontal divider.
QFrame* separatorLine(QWidget* parent = nullptr);

// A tooltip shown as plain text (see plainToolTip); an empty text shows none.
void setPlainToolTip(QWidget* widget, const QString& text);

// Rows that scroll sideways only (breadcrumbs, chips): a vertical wheel turn
// scrolls them sideways.
void scrollSidewaysWithWheel(QAbstractScrollArea* area);

// The standard ease-out curve of the interface's animations.
QEasingCurve easeOutCurve();
