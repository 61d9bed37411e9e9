/*
 * Builds the pane from a SunburstView that covers it, a SunburstChart that drives that view and
 * holds the model, and two overlays on top: the hatch legend and a centred empty-state block of
 * title and message. connectModel ties the model's hatched-keys, slice and focus signals to
 * refresh. refresh shows or hides each overlay, picks the empty-state wording and then calls
 * placeOverlays, which a resize also calls to set every child's geometry. The connections hang off
 * a helper object that each connectModel replaces, so swapping models drops the links to the old
 * one.
 */
#include "views/ChartPane.h"

#include "chart/SunburstChart.h"
#include "chart/SunburstView.h"
#include "kit/Controls.h"
#include "kit/WrappingLabel.h"
#include "model/MainViewModel.h"
#include "views/HatchLegend.h"

#include <QLabel>
#include <QResizeEvent>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Pixels between the legend and the pane's left and bottom edges; also the margin the empty-state
// text keeps from each side.
constexpr int legendInset = 12;
// The empty-state block's bottom sits this many pixels above the pane's bottom edge.
constexpr int emptyStateLift = 40;

} // namespace

// Members initialise in declaration order, so chart_ already exists when bridge_ is built with it.
ChartPane::ChartPane(std::shared_ptr<MainViewModel> model, QWidget* parent)
    : QWidget(parent), chart_(new SunburstView(this)),
      bridge_(new SunburstChart(chart_, std::move(model), this)), legend_(new HatchLegend(this)),
      emptyState_(new QWidget(this)),
      emptyTitle_(wrappingLabel({}, TextStyle::headline, UiColor::label)),
      emptyMessage_(wrappingLabel({}, TextStyle::callout, UiColor::secondaryLabel)) {
    auto* column = new QVBoxLayout(emptyState_);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    for (QLabel* label : {emptyTitle_, emptyMessage_}) {
        label->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
        column->addWidget(label);
    }
    // The chart covers the whole pane and paints all of it.
    setAttribute(Qt::WA_OpaquePaintEvent);
    // The overlays only show; the pointer keeps working on the chart beneath.
    legend_->setAttribute(Qt::WA_TransparentForMouseEvents);
    emptyState_->setAttribute(Qt::WA_TransparentForMouseEvents);
    connectModel();
    refresh();
}

ChartPane::~ChartPane() = default;

const std::shared_ptr<MainViewModel>& ChartPane::model() const {
    return bridge_->model();
}

void ChartPane::setModel(std::shared_ptr<MainViewModel> model) {
    // Handing in the current model again keeps its connections and skips the refresh.
    if (model == bridge_->model())
        return;
    bridge_->setModel(std::move(model));
    connectModel();
    refresh();
}

void ChartPane::connectModel() {
    // Replacing the holder deletes the previous one, and with it every connection made to the
    // previous model.
    connections_ = std::make_unique<QObject>();
    MainViewModel* model = bridge_->model().get();
    for (const auto signal : {&MainViewModel::hatchedKeysChanged, &MainViewModel::sliceChanged,
                              &MainViewModel::focusChanged})
        connect(model, signal, connections_.get(), [this] { refresh(); });
}

void ChartPane::refresh() {
    const MainViewModel& model = *bridge_->model();
    legend_->setVisible(!model.hatchedKeys().empty());
    const bool empty = model.slice().isEmpty();
    emptyState_->setVisible(empty);
    if (empty) {
        // A focus with a non-zero size but an empty slice has items too small to get a segment; a
        // size of zero means the folder holds nothing on disk.
        if (model.tree().size(model.focus()) > 0) {
            emptyTitle_->setText(tr("Nothing to Chart"));
            emptyMessage_->setText(tr("All items are too small — see the list on the right."));
        } else {
            emptyTitle_->setText(tr("Nothing Here"));
            emptyMessage_->setText(tr("This folder takes up no disk space."));
        }
    }
    placeOverlays();
}

void ChartPane::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    placeOverlays();
}

void ChartPane::placeOverlays() {
    chart_->setGeometry(rect());
    const QSize legend = legend_->sizeHint();
    legend_->setGeometry(legendInset, height() - legendInset - legend.height(),
                         std::min(legend.width(), std::max(width() - 2 * legendInset, 0)),
                         legend.height());
    // The texts keep to one line each where the pane is wide enough.
    const int available = std::max(width() - 2 * legendInset, 0);
    // The block is as wide as its widest text plus 2 pixels, capped to the room between the
    // margins: in a 300-pixel pane the cap is 276, so a 320-pixel message wraps.
    int wanted = 0;
    for (const QLabel* label : {emptyTitle_, emptyMessage_})
        wanted = std::max(wanted, label->fontMetrics().horizontalAdvance(label->text()) + 2);
    wanted = std::min(wanted, available);
    // The height comes from the layout at that width, so wrapped lines get room.
    const int tall = emptyState_->layout()->hasHeightForWidth()
                         ? emptyState_->layout()->totalHeightForWidth(wanted)
                         : emptyState_->sizeHint().height();
    emptyState_->setGeometry((width() - wanted) / 2, height() - emptyStateLift - tall, wanted,
                             tall);
    // Raised after every placement so both overlays stay above the chart.
    legend_->raise();
    emptyState_->raise();
}
