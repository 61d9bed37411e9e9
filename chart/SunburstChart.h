#pragma once

#include "chart/ChartCoordinator.h"

#include <QObject>
#include <QPointer>

#include <memory>

class MainViewModel;
class SunburstView;

// Binds a chart view to a model: copies the model's tree, slice, selection,
// hovered node and hatching into the view on every change, writing only what
// changed, and carries the view's actions out on the model.
//
// A new slice (a new revision of the model) morphs from what is on screen when
// it belongs to the same tree and something is shown; the first slice, one of
// another tree and one after an empty chart appear at once.
class SunburstChart : public QObject {
    Q_OBJECT

public:
    SunburstChart(SunburstView* view, std::shared_ptr<MainViewModel> model,
                  QObject* parent = nullptr);
    ~SunburstChart() override;

    const std::shared_ptr<MainViewModel>& model() const { return model_; }
    // Shows another model in the same view.
    void setModel(std::shared_ptr<MainViewModel> model);

    // Copies the model's state into the view (each change of the model runs it).
    void update();

private:
    void connectModel();

    QPointer<SunburstView> view_;
    std::shared_ptr<MainViewModel> model_;
    std::shared_ptr<ChartCoordinator> coordinator_;
    // Set when the model object changed since the view last installed a slice.
    bool modelReplaced_ = false;
    std::unique_ptr<QObject> connections_; // its end ends the connections to the model
};
