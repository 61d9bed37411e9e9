#pragma once

#include <QPointF>
#include <Qt>

// Counts quick successive presses the way the desktop counts a double or a
// triple click: a press soon enough after the last one, near enough to it and
// with the same button continues the count; any other starts again at 1.
// Qt delivers the second press of a pair as a double-click event and has no
// count beyond two, so presses and double-clicks both come here.
class ClickCounter {
public:
    // The count of this press (1 for a single click). Timestamps in milliseconds.
    int press(QPointF position, quint64 timestamp, Qt::MouseButton button);
    void reset() { count_ = 0; }

private:
    int count_ = 0;
    QPointF position_;
    quint64 timestamp_ = 0;
    Qt::MouseButton button_ = Qt::NoButton;
};
