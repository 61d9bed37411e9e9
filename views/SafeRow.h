#pragma once

#include "core/SafeMarks.h"

#include <QWidget>

#include <cstdint>

class MainViewModel;
class QAbstractButton;
class QCheckBox;

// One folder the AI review marked as safe to delete: a tick for "Add All",
// name, category, path and reason, its size, "Don't suggest again" and the
// collect toggle. A click elsewhere on the row shows the folder on the chart.
class SafeRow : public QWidget {
    Q_OBJECT

public:
    SafeRow(MainViewModel& vm, DiskCore::SafeMark mark, bool ticked, QWidget* parent = nullptr);

    const DiskCore::SafeMark& mark() const { return mark_; }
    // The folder's size as the row shows it.
    std::uint64_t size() const { return size_; }
    QCheckBox* tick() const { return tick_; }
    QAbstractButton* neverButton() const { return never_; }
    QAbstractButton* collectButton() const { return collect_; }
    // Follows the Collector: a folder that is itself collected cannot be ticked.
    void follow();
    // Focuses the folder's parent on the chart and selects the folder.
    static void showOnChart(MainViewModel& vm, DiskCore::NodeIndex node);

signals:
    void tickChanged(DiskCore::NodeIndex node, bool ticked);
    void menuRequested(DiskCore::NodeIndex node, const QPoint& globalPos);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    MainViewModel& vm_;
    DiskCore::SafeMark mark_;
    std::uint64_t size_;
    QCheckBox* tick_;
    QAbstractButton* never_;
    QAbstractButton* collect_;
};
