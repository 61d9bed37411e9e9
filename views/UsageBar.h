#pragma once

#include <QColor>
#include <QWidget>

// How full a volume is: a capsule track with a capsule fill from the leading
// edge, in the accent colour, or orange once the volume is more than 90 % full.
class UsageBar : public QWidget {
    Q_OBJECT

public:
    explicit UsageBar(double fraction, QWidget* parent = nullptr);

    double fraction() const { return fraction_; }

    // The share of the track that is filled: the fraction within 0 … 1, and 0
    // for a negative or undefined fraction.
    static double filledShare(double fraction);
    // The fill's colour for a fraction in a palette.
    static QColor fillColor(double fraction, const QPalette& palette);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    double fraction_;
};
