#pragma once

#include "core/NodeTypes.h"

#include <QSize>
#include <QString>
#include <QWidget>

#include <optional>

class ElidedLabel;
class MainViewModel;
class SymbolButton;

// One collected item on the collector bar: its kind, name (cut at 160 points)
// and size, and a button that takes it out again. Its help text is the full
// path; a double click shows it in the file manager.
//
// A bar may get hundreds of chips at once ("Add All"), so a chip is kept
// light: it draws its symbol and size itself and places its two child
// widgets, the name and the button, without a layout of its own.
class CollectorChip : public QWidget {
    Q_OBJECT

public:
    CollectorChip(MainViewModel& vm, DiskCore::NodeIndex node, QWidget* parent = nullptr);

    DiskCore::NodeIndex node() const { return node_; }
    SymbolButton* removeButton() const { return remove_; }
    ElidedLabel* nameLabel() const { return name_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    // Where each part lies in the chip, leading to trailing.
    struct Places {
        QRect symbol;
        QRect name;
        QRect size;
        QRect button;
    };
    // The widths and heights of the parts, measured once for the fonts.
    struct Measures {
        int symbolSide = 0;
        int nameWidth = 0;
        int nameHeight = 0;
        int sizeWidth = 0;
        int sizeHeight = 0;
        QSize button;
    };
    const Measures& measures() const;
    Places places() const;
    void placeChildren();

    MainViewModel& vm_;
    DiskCore::NodeIndex node_;
    bool folder_;
    QString sizeText_;
    ElidedLabel* name_;
    SymbolButton* remove_;
    mutable std::optional<Measures> measures_;
};
