#pragma once

#include <QLineF>
#include <QSizeF>
#include <QWidget>

#include <vector>

// The legend of the chart's hatching: a hatched green swatch and the caption
// "Safe to delete (AI)" on a capsule.
class HatchLegend : public QWidget {
    Q_OBJECT

public:
    explicit HatchLegend(QWidget* parent = nullptr);

    QString caption() const;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

    // The swatch's stripes for a swatch of the given size (y down): rising at
    // 45° from the bottom edge to the top edge, 5 points apart.
    static std::vector<QLineF> swatchLines(QSizeF size);

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;
};
