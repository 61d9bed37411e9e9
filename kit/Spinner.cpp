/*
 * Draws twelve spokes around the widget's centre and moves the brightest one forward by one
 * position on each 80 ms tick. The timer starts in showEvent and stops in hideEvent. Each tick
 * advances step_ and asks for a repaint, and paintEvent derives every spoke's fade from step_.
 */
#include "kit/Spinner.h"

#include "kit/UiColors.h"

#include <QPainter>

#include <numbers>

namespace {
constexpr int spokes = 12;
}

Spinner::Spinner(int diameter, QWidget* parent) : QWidget(parent), diameter_(diameter) {
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // Clicks and hovers pass through to whatever lies beneath.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    timer_.setInterval(80);
    connect(&timer_, &QTimer::timeout, this, [this] {
        // Wraps from 11 back to 0, so step_ always names one of the twelve spokes.
        step_ = (step_ + 1) % spokes;
        update();
    });
}

QSize Spinner::sizeHint() const {
    return {diameter_, diameter_};
}

void Spinner::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    timer_.start();
}

void Spinner::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    timer_.stop();
}

void Spinner::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal side = std::min(width(), height());
    const qreal outer = side / 2;
    // Spokes run from 45% of the radius out to the edge, less half the pen width so the round cap
    // stays inside the widget.
    const qreal inner = outer * 0.45;
    QPen pen;
    pen.setWidthF(std::max(1.5, side / 11.0));
    pen.setCapStyle(Qt::RoundCap);
    painter.translate(width() / 2.0, height() / 2.0);
    const QColor base = uiColor(UiColor::label, palette());
    for (int i = 0; i < spokes; ++i) {
        // The spoke at the current step is the brightest; the others fade behind it.
        const int age = (step_ - i + spokes) % spokes;
        QColor color = base;
        // Alpha falls linearly from 0.85 at age 0 to 0.2 at age 11; with step_ 3, spoke 2 has age
        // 1 and alpha about 0.79.
        color.setAlphaF(float(0.85 - 0.65 * age / (spokes - 1)));
        pen.setColor(color);
        painter.setPen(pen);
        painter.save();
        // Spoke i points 30° × i clockwise from straight up.
        painter.rotate(360.0 * i / spokes);
        painter.drawLine(QPointF(0, -inner), QPointF(0, -outer + pen.widthF() / 2));
        painter.restore();
    }
}
