#pragma once

#include "core/NodeTypes.h"

#include <QWidget>

class MainViewModel;
class SymbolButton;

// One collected item on the collector bar: its kind, name (cut at 160 points)
// and size, and a button that takes it out again. Its help text is the full
// path; a double click shows it in the file manager.
class CollectorChip : public QWidget {
    Q_OBJECT

public:
    CollectorChip(MainViewModel& vm, DiskCore::NodeIndex node, QWidget* parent = nullptr);

    DiskCore::NodeIndex node() const { return node_; }
    SymbolButton* removeButton() const { return remove_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    MainViewModel& vm_;
    DiskCore::NodeIndex node_;
    SymbolButton* remove_;
};
