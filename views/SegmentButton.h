#pragma once

#include <QAbstractButton>

// One part of a segmented switch: the switch's track, and a raised pill when
// it is the chosen part. Parts laid side by side without spacing form one
// track; the first and the last round its ends. The title is shortened in
// the middle when the part is too narrow for it. The parts of one exclusive
// button group work as radio buttons do: the chosen part is the switch's one
// Tab stop, and the left and right arrows choose the part beside it.
class SegmentButton : public QAbstractButton {
    Q_OBJECT

public:
    enum class Place { first, middle, last };

    SegmentButton(const QString& text, Place place, QWidget* parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void takeTabStop();

    Place place_;
};
