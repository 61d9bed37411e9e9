/*
 * Builds fonts sized relative to the application's body size. uiFont scales that size by a factor
 * for each style, and pointFont treats 13 points as the body size. sized() picks the system font
 * or the fixed-width font, enforces a 7-point floor and sets the weight. setUiFont registers an
 * applier with StyleBinding that computes the font again each time it runs.
 */
#include "kit/UiFont.h"

#include "kit/StyleBinding.h"

#include <QApplication>
#include <QFontDatabase>
#include <QFontInfo>
#include <QWidget>

#include <algorithm>

namespace {

// The application's body size in points.
double bodyPoints() {
    const QFont body = QApplication::font();
    // pointSizeF() is not positive when the font is sized in pixels; QFontInfo then gives the size
    // actually used.
    if (body.pointSizeF() > 0)
        return body.pointSizeF();
    return QFontInfo(body).pointSizeF();
}

double factor(TextStyle style) {
    switch (style) {
    case TextStyle::largeTitle:
        return 2.00;
    case TextStyle::title:
        return 1.69;
    case TextStyle::title2:
        return 1.31;
    case TextStyle::title3:
        return 1.15;
    case TextStyle::headline:
    case TextStyle::body:
        return 1.00;
    case TextStyle::callout:
        return 0.92;
    case TextStyle::subheadline:
        return 0.85;
    case TextStyle::footnote:
    case TextStyle::caption:
    case TextStyle::caption2:
        return 0.77;
    }
    return 1.0;
}

QFont::Weight defaultWeight(TextStyle style) {
    switch (style) {
    case TextStyle::headline:
        return QFont::Bold;
    case TextStyle::caption2:
        return QFont::Medium;
    default:
        return QFont::Normal;
    }
}

QFont sized(double points, QFont::Weight weight, bool mono) {
    QFont font = mono ? QFontDatabase::systemFont(QFontDatabase::FixedFont) : QApplication::font();
    // With a 8-point body, a caption at 0.77 would be 6.16 points and is raised to 7.
    font.setPointSizeF(std::max(7.0, points));
    font.setWeight(weight);
    return font;
}

} // namespace

QFont uiFont(TextStyle style, std::optional<QFont::Weight> weight, bool mono) {
    // With a 10-point body, title gives 16.9 points at Normal weight unless a weight is passed.
    return sized(bodyPoints() * factor(style), weight.value_or(defaultWeight(style)), mono);
}

QFont pointFont(double points, QFont::Weight weight, bool mono) {
    // With a 10-point body, pointFont(26) gives 20 points.
    return sized(points * bodyPoints() / 13.0, weight, mono);
}

void setUiFont(QWidget* widget, TextStyle style, std::optional<QFont::Weight> weight, bool mono) {
    StyleBinding::of(widget).setFontApplier(
        [widget, style, weight, mono] { widget->setFont(uiFont(style, weight, mono)); });
}
