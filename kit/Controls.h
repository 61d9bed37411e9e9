#pragma once

#include "kit/UiColors.h"
#include "kit/UiFont.h"

#include <QEasingCurve>
#include <QList>
#include <QString>

#include <optional>

class QAbstractButton;
class QFrame;
class QLabel;
class QPainter;
class QRect;
class QScrollArea;
class QStyleOptionViewItem;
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

// Makes a scroll area a row that scrolls sideways only, without bars or frame
// (breadcrumbs, chips): a vertical wheel turn scrolls it sideways, the area
// itself is no Tab stop (the controls in it are) and a control in it that gets
// the focus is scrolled into view.
void makeSidewaysRow(QScrollArea* area);

// The style's focus frame around a rectangle of a widget that paints itself,
// while the widget has the focus (the style shows it after keyboard moves).
void paintFocusFrame(QPainter& painter, const QWidget* widget, const QRect& rect);

// The style's focus frame around a row of an item view that its delegate
// paints: on the current row while the view has the focus (the style shows it
// after keyboard moves), drawn in the colours of the palette given.
void paintFocusFrame(QPainter& painter, const QStyleOptionViewItem& item, const QRect& rect,
                     const QPalette& palette);

// The standard ease-out curve of the interface's animations.
QEasingCurve easeOutCurve();
