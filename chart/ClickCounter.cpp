/*
 * Decides from the desktop's double-click interval and distance whether this press continues the
 * last one's count, then stores it for the next press to compare against.
 */
#include "chart/ClickCounter.h"

#include <QGuiApplication>
#include <QStyleHints>

int ClickCounter::press(QPointF position, quint64 timestamp, Qt::MouseButton button) {
    const QStyleHints* hints = QGuiApplication::styleHints();
    // The timestamp order check keeps the unsigned difference from wrapping when a timestamp goes
    // backwards.
    const bool continues =
        count_ > 0 && button == button_ && timestamp >= timestamp_ &&
        timestamp - timestamp_ <= quint64(hints->mouseDoubleClickInterval()) &&
        (position - position_).manhattanLength() <= hints->mouseDoubleClickDistance();
    count_ = continues ? count_ + 1 : 1;
    position_ = position;
    timestamp_ = timestamp;
    button_ = button;
    return count_;
}
