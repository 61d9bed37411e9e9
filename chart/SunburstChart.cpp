/*
 * Keeps a SunburstView in step with a MainViewModel. The constructor gives the view a shared
 * ChartCoordinator as its delegate, connects the model's change signals and runs update once.
 * setModel swaps the model, reconnects and marks it as replaced. update copies state from model to
 * view in a fixed order: the hatching first, then the tree and slice on a new revision or a new
 * model, then selection and hover. It calls redraw only when hatching, selection or hover
 * differed.
 */
#include "chart/SunburstChart.h"

#include "chart/SunburstView.h"
#include "model/HighlightState.h"
#include "model/MainViewModel.h"

SunburstChart::SunburstChart(SunburstView* view, std::shared_ptr<MainViewModel> model,
                             QObject* parent)
    : QObject(parent), view_(view), model_(std::move(model)),
      coordinator_(std::make_shared<ChartCoordinator>(model_)) {
    view_->setDelegate(coordinator_);
    connectModel();
    update();
}

SunburstChart::~SunburstChart() = default;

void SunburstChart::setModel(std::shared_ptr<MainViewModel> model) {
    if (model == model_)
        return;
    model_ = std::move(model);
    // A replaced model can report the same revision as the old one, so this flag makes the next
    // update install its slice anyway.
    modelReplaced_ = true;
    connectModel();
    update();
}

void SunburstChart::connectModel() {
    // Replacing the holder destroys the old one, and Qt drops each connection whose receiver is
    // destroyed, so the previous model stops calling update.
    connections_ = std::make_unique<QObject>();
    // Every published property of the model and the hovered node re-run the
    // update; it compares before it writes, so most runs change nothing.
    const auto run = [this] { update(); };
    using Signal = void (MainViewModel::*)();
    for (const Signal signal :
         {&MainViewModel::focusChanged, &MainViewModel::selectionChanged,
          &MainViewModel::sliceChanged, &MainViewModel::revisionChanged,
          &MainViewModel::childrenChanged, &MainViewModel::collectorChanged,
          &MainViewModel::showDeleteConfirmationChanged, &MainViewModel::deletionProgressChanged,
          &MainViewModel::deletionReportChanged, &MainViewModel::noticeChanged,
          &MainViewModel::safeSetChanged, &MainViewModel::sidebarTabChanged,
          &MainViewModel::hatchedKeysChanged, &MainViewModel::advisorChanged,
          &MainViewModel::triageChanged})
        connect(model_.get(), signal, connections_.get(), run);
    connect(&model_->highlight(), &HighlightState::hoveredChanged, connections_.get(), run);
}

void SunburstChart::update() {
    // QPointer turns null once the widget is destroyed, so update then does nothing.
    SunburstView* view = view_.data();
    if (!view)
        return;
    coordinator_->setModel(model_);
    MainViewModel& model = *model_;

    bool redraw = false;
    if (model.hatchedKeys() != view->hatchedKeys()) {
        view->setHatchedKeys(model.hatchedKeys());
        redraw = true;
    }

    // A model of its own numbers its revisions from 1 again: a new model
    // always installs its slice.
    if (model.revision() != view->revision() || modelReplaced_) {
        modelReplaced_ = false;
        std::optional<DiskCore::NodeIndex> previousFocus;
        if (view->slice())
            previousFocus = view->slice()->focus;
        // Both the old focus above and this test read the view before setTree and setSlice
        // overwrite it, so they must come first.
        const bool animated = view->tree() && view->tree() == model.sharedTree() &&
                              !view->animation().currentSegments().empty();
        view->setTree(model.sharedTree());
        view->setSlice(model.slice());
        view->setRevision(model.revision());
        // The hovered index points into the old slice's segments, which no longer apply.
        view->clearHoveredSegment();
        view->applySlice(model.slice().segments, previousFocus, animated);
    }

    const std::optional<DiskCore::NodeIndex> hovered = model.highlight().hovered();
    if (model.selection() != view->selectedNode() || hovered != view->highlightedNode()) {
        view->setSelectedNode(model.selection());
        view->setHighlightedNode(hovered);
        redraw = true;
    }
    if (redraw)
        view->redraw();
}
