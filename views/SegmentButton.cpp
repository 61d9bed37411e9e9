#include "views/SegmentButton.h"

#include "kit/FocusKeeper.h"
#include "kit/UiColors.h"

#include <QButtonGroup>
#include <QFontMetricsF>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>

#include <cmath>
#include <cstdlib>
#include <vector>

namespace {

constexpr qreal radius = 6;

} // namespace

SegmentButton::SegmentButton(const QString& text, Place place, QWidget* parent)
    : QAbstractButton(parent), place_(place) {
    setText(text);
    setCheckable(true);
    setFocusPolicy(Qt::TabFocus);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    connect(this, &QAbstractButton::toggled, this, [this](bool chosen) {
        if (chosen)
            takeTabStop();
    });
}

// The chosen part takes the Tab stop from the part chosen before, in its
// place in the Tab order, and the keyboard focus if that part had it.
void SegmentButton::takeTabStop() {
    if (!group())
        return;
    // The Tab order leaves out a part without a focus policy: the policies
    // change once this part has its place.
    setFocusPolicy(Qt::TabFocus);
    std::vector<QWidget*> others;
    for (QAbstractButton* part : group()->buttons()) {
        if (part == this)
            continue;
        if (part->focusPolicy() & Qt::TabFocus)
            QWidget::setTabOrder(part, this);
        others.push_back(part);
    }
    focusLeaves(others, this);
    for (QWidget* part : others)
        part->setFocusPolicy(Qt::NoFocus);
}

void SegmentButton::keyPressEvent(QKeyEvent* event) {
    const bool left = event->key() == Qt::Key_Left;
    const bool right = event->key() == Qt::Key_Right;
    if ((!left && !right) || !group() ||
        (event->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier) {
        QAbstractButton::keyPressEvent(event);
        return;
    }
    // The nearest part on the arrow's side as it shows on screen (right to
    // left too); none past the switch's ends.
    const int here = mapToGlobal(QPoint()).x();
    QAbstractButton* beside = nullptr;
    int distance = 0;
    for (QAbstractButton* part : group()->buttons()) {
        if (part == this || !part->isVisible() || !part->isEnabled())
            continue;
        const int offset = part->mapToGlobal(QPoint()).x() - here;
        if ((right ? offset > 0 : offset < 0) && (!beside || std::abs(offset) < distance)) {
            beside = part;
            distance = std::abs(offset);
        }
    }
    if (beside)
        beside->click();
    event->accept();
}

QSize SegmentButton::sizeHint() const {
    const int width = int(std::ceil(QFontMetricsF(font()).horizontalAdvance(text())));
    return {width + 24, fontMetrics().height() + 10};
}

QSize SegmentButton::minimumSizeHint() const {
    return {fontMetrics().horizontalAdvance(QStringLiteral("M…M")) + 12, sizeHint().height()};
}

void SegmentButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QPalette& pal = palette();
    const bool dark = isDark(pal);

    // The track, rounded only at the switch's two ends.
    const QRectF box = QRectF(rect());
    QRectF track = box;
    if (place_ != Place::first)
        track.setLeft(track.left() - radius * 2);
    if (place_ != Place::last)
        track.setRight(track.right() + radius * 2);
    QPainterPath trackPath;
    trackPath.addRoundedRect(track, radius, radius);
    painter.save();
    painter.setClipRect(box);
    painter.fillPath(trackPath, uiColor(UiColor::quaternaryLabel, pal));
    painter.restore();

    // The chosen part stands out as a pill.
    if (isChecked()) {
        QPainterPath pill;
        pill.addRoundedRect(box.adjusted(2, 2, -2, -2), radius - 2, radius - 2);
        const QColor fill =
            dark ? QColor(255, 255, 255, 56) : uiColor(UiColor::controlBackground, pal);
        painter.fillPath(pill, fill);
        painter.setPen(QPen(uiColor(UiColor::separator, pal), 1));
        painter.drawPath(pill);
    } else if (isDown()) {
        QPainterPath pill;
        pill.addRoundedRect(box.adjusted(2, 2, -2, -2), radius - 2, radius - 2);
        painter.fillPath(pill, uiColor(UiColor::quaternaryLabel, pal));
    }
    if (hasFocus()) {
        QPainterPath ring;
        ring.addRoundedRect(box.adjusted(1, 1, -1, -1), radius - 1, radius - 1);
        painter.setPen(QPen(uiColor(UiColor::accent, pal), 2));
        painter.drawPath(ring);
    }

    QColor textColor = uiColor(UiColor::label, pal);
    if (!isEnabled())
        textColor = uiColor(UiColor::tertiaryLabel, pal);
    painter.setPen(textColor);
    const QRect textBox = rect().adjusted(6, 0, -6, 0);
    painter.drawText(textBox, Qt::AlignCenter | Qt::TextSingleLine,
                     fontMetrics().elidedText(text(), Qt::ElideMiddle, textBox.width()));
}
