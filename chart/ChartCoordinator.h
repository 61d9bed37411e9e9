#pragma once

#include "chart/SunburstViewDelegate.h"

#include <memory>

class MainViewModel;

// Carries out the chart view's actions on the model it is given.
class ChartCoordinator : public SunburstViewDelegate {
public:
    explicit ChartCoordinator(std::shared_ptr<MainViewModel> model) : model_(std::move(model)) {}

    const std::shared_ptr<MainViewModel>& model() const { return model_; }
    void setModel(std::shared_ptr<MainViewModel> model) { model_ = std::move(model); }

    void segmentClicked(const DiskCore::ChartSegment& segment) override;
    void segmentDoubleClicked(const DiskCore::ChartSegment& segment) override;
    void goUp() override;
    void hoverChanged(std::optional<DiskCore::NodeIndex> node) override;
    void openAsCenter(DiskCore::NodeIndex node) override;
    void revealInFinder(DiskCore::NodeIndex node) override;
    void askAI(DiskCore::NodeIndex node) override;
    void collect(DiskCore::NodeIndex node) override;
    void neverSuggest(DiskCore::NodeIndex node) override;
    std::optional<QString> protectionReason(DiskCore::NodeIndex node) override;
    std::optional<DiskCore::SafeMark> safeMark(DiskCore::NodeIndex node) override;
    bool canAskAI(DiskCore::NodeIndex node) override;
    bool canNeverSuggest(DiskCore::NodeIndex node) override;

private:
    // Node indices from a menu or an older slice may not fit the model's tree.
    bool isNode(DiskCore::NodeIndex node) const;

    std::shared_ptr<MainViewModel> model_;
};
