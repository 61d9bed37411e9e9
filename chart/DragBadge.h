#pragma once

#include <QColor>
#include <QPixmap>
#include <QString>

// The picture under the pointer while a segment is dragged: the name and the
// size in white on an accent capsule, 26 points high and at most 280 wide,
// drawn at the given device pixel ratio.
QPixmap dragBadge(const QString& name, const QString& size, const QColor& accent,
                  qreal devicePixelRatio);
