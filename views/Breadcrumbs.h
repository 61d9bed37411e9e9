#pragma once

#include <QScrollArea>

class MainViewModel;

// The path from the scan's root to the focus as a row of buttons, each going
// to its folder. The row scrolls sideways without bars; when the focus
// changes it shows its end, where the focus is.
class Breadcrumbs : public QScrollArea {
    Q_OBJECT

public:
    explicit Breadcrumbs(MainViewModel& vm, QWidget* parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    // The crumbs' titles as shown, root first.
    QStringList titles() const;

private:
    void rebuild();

    MainViewModel& vm_;
    QWidget* row_ = nullptr;
};
