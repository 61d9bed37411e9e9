#pragma once

#include "kit/UiColors.h"

#include <QColor>
#include <QIcon>
#include <QPixmap>

class QAbstractButton;
class QPainter;
class QRectF;

// The symbols the interface shows. Each comes from the icon theme where the
// theme has one, else it is drawn here; either way it is tinted in the colour
// asked for (symbolic icons of the theme come in one fixed grey).
enum class Symbol {
    arrowClockwise,
    folder,
    doc,
    sparkles,
    lockShield,
    lock,
    checkmarkSeal,
    checkmarkSealFill,
    checkmarkCircleFill,
    exclamationmarkTriangleFill,
    xmarkOctagonFill,
    questionmarkCircleFill,
    clockArrowCirclepath,
    externalDrive,
    chevronUp,
    chevronRight,
    arrowTurnUpRight,
    questionmarkSquareDashed,
    eyeSlash,
    tray,
    trayFull,
    trayAndArrowDown,
    trash,
    xmarkCircleFill,
    plus,
    minus,
};

// Makes the theme's icons reachable where no desktop set a theme (a virtual X
// server, the offscreen platform): call once after the application exists.
void installIconTheme();

// A symbol as a square pixmap of px device-independent pixels, tinted.
QPixmap symbolPixmap(Symbol symbol, const QColor& color, int px, qreal devicePixelRatio);
// The same as an icon holding the 1× and 2× pixmaps.
QIcon symbolIcon(Symbol symbol, const QColor& color, int px);
// Paints a symbol into a rectangle (at the painter's device pixel ratio).
void paintSymbol(QPainter& painter, Symbol symbol, const QRectF& rect, const QColor& color);

// Gives a button a symbol tinted in a named colour, kept so when the palette
// changes. A button with a title gets it the style's usual gap away from the
// symbol (set the title first).
void setButtonSymbol(QAbstractButton* button, Symbol symbol, UiColor color, int px);

// Colour icons of the theme for the start screen's rows.
QIcon volumeIcon(bool internal);
QIcon folderIcon();
