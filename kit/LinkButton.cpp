/*
 * Paints a text-only button in the accent colour: faded when disabled, shaded while pressed,
 * underlined under the pointer or with the focus, and sized to its text plus one pixel each side.
 */
#include "kit/LinkButton.h"

#include "kit/UiColors.h"

#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

LinkButton::LinkButton(const QString& text, QWidget* parent) : QAbstractButton(parent) {
    setText(text);
    setCursor(Qt::PointingHandCursor);
    // Tab can reach it, but a click gives it no focus.
    setFocusPolicy(Qt::TabFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAttribute(Qt::WA_Hover); // painted again as the pointer comes and goes
}

QSize LinkButton::sizeHint() const {
    // Rounded up from the fractional advance so the text is never clipped: 40.2 gives 41, so the
    // hint is 43 wide.
    const int width = int(std::ceil(QFontMetricsF(font()).horizontalAdvance(text())));
    return {width + 2, fontMetrics().height() + 2};
}

void LinkButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    QFont font = this->font();
    font.setUnderline(underMouse() || hasFocus());
    painter.setFont(font);
    QColor color = uiColor(UiColor::accent);
    if (!isEnabled())
        color.setAlphaF(0.4f);
    else if (isDown())
        color = isDark(palette()) ? color.lighter(130) : color.darker(130);
    painter.setPen(color);
    painter.drawText(rect(), Qt::AlignCenter | Qt::TextSingleLine, text());
}
