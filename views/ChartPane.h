#pragma once

#include <QWidget>

#include <memory>

class HatchLegend;
class MainViewModel;
class QLabel;
class SunburstChart;
class SunburstView;

// The left pane of the main screen: the sunburst chart of the model's focus,
// the legend of the AI hatching over its bottom-left corner while anything
// shown is hatched, and a short explanation when the focus has nothing to chart.
class ChartPane : public QWidget {
    Q_OBJECT

public:
    explicit ChartPane(std::shared_ptr<MainViewModel> model, QWidget* parent = nullptr);
    ~ChartPane() override;

    const std::shared_ptr<MainViewModel>& model() const;
    // Shows another scan's model (its slice appears without a morph).
    void setModel(std::shared_ptr<MainViewModel> model);

    SunburstView* chartView() const { return chart_; }
    HatchLegend* legend() const { return legend_; }
    QWidget* emptyState() const { return emptyState_; }
    QLabel* emptyTitle() const { return emptyTitle_; }
    QLabel* emptyMessage() const { return emptyMessage_; }

    QSize sizeHint() const override { return {640, 640}; }
    QSize minimumSizeHint() const override { return {200, 200}; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void connectModel();
    void refresh();
    void placeOverlays();

    SunburstView* chart_;
    SunburstChart* bridge_;
    HatchLegend* legend_;
    QWidget* emptyState_;
    QLabel* emptyTitle_;
    QLabel* emptyMessage_;
    std::unique_ptr<QObject> connections_;
};
