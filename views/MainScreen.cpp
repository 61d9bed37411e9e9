/*
 * Lays out the result page: the top bar, a separator, a horizontal splitter with the stretching
 * chart pane beside the width-limited sidebar, another separator, and the collector bar. It also
 * mirrors three parts of the view model's state as windows: the delete confirmation, the deletion
 * report message box and the advisor sheet presenter. Each follow method compares what the model
 * asks for with the window it holds through a QPointer, then opens or closes a window to match,
 * and a window closed by the user writes back to the model. Nothing is presented before the first
 * showEvent, which also sets the splitter's starting sizes and catches up with any state set
 * earlier.
 */
#include "views/MainScreen.h"

#include "kit/Alert.h"
#include "kit/Controls.h"
#include "kit/Layouts.h"
#include "model/MainViewModel.h"
#include "state/AppState.h"
#include "views/AdvisorSheet.h"
#include "views/ChartPane.h"
#include "views/CollectorBar.h"
#include "views/DeleteConfirmation.h"
#include "views/DeletionReportText.h"
#include "views/Sidebar.h"
#include "views/TopBar.h"

#include <QFrame>
#include <QMessageBox>
#include <QSplitter>
#include <QVBoxLayout>

namespace {

// Widths in pixels: the chart never shrinks below 440, and the sidebar stays between 300 and 560
// and starts at 360.
constexpr int chartMinimumWidth = 440;
constexpr int sidebarMinimumWidth = 300;
constexpr int sidebarIdealWidth = 360;
constexpr int sidebarMaximumWidth = 560;

} // namespace

MainScreen::MainScreen(AppState& app, std::shared_ptr<MainViewModel> vm,
                       std::function<void(int)> openSettings, QWidget* parent)
    : QWidget(parent), vm_(std::move(vm)) {
    auto* column = columnLayout(this);

    topBar_ = new TopBar(app, *vm_, this);
    column->addWidget(topBar_);
    column->addWidget(separatorLine(this));

    splitter_ = new QSplitter(Qt::Horizontal, this);
    // With collapsing off, dragging the handle stops at the minimum widths instead of hiding a
    // pane.
    splitter_->setChildrenCollapsible(false);
    chartPane_ = makeChartPane();
    chartPane_->setMinimumWidth(chartMinimumWidth);
    splitter_->addWidget(chartPane_);
    sidebar_ = new Sidebar(vm_, std::move(openSettings), splitter_);
    sidebar_->setMinimumWidth(sidebarMinimumWidth);
    sidebar_->setMaximumWidth(sidebarMaximumWidth);
    splitter_->addWidget(sidebar_);
    // When the window is resized, the extra width goes to the chart while the sidebar keeps its
    // width.
    splitter_->setStretchFactor(0, 1);
    splitter_->setStretchFactor(1, 0);
    column->addWidget(splitter_, 1);

    column->addWidget(separatorLine(this));
    collectorBar_ = new CollectorBar(vm_, this);
    column->addWidget(collectorBar_);

    connect(vm_.get(), &MainViewModel::showDeleteConfirmationChanged, this,
            &MainScreen::followConfirmation);
    connect(vm_.get(), &MainViewModel::deletionReportChanged, this, &MainScreen::followReport);
}

// Because the presenter is parented to the window and not to this screen, it would outlive a
// replaced page without this; if the window already destroyed it, the QPointer is null and the
// delete does nothing.
MainScreen::~MainScreen() {
    // The presenter lives beside the window's other children: it goes with the screen.
    delete advisor_.data();
}

QWidget* MainScreen::makeChartPane() {
    return new ChartPane(vm_);
}

// The QPointer guard makes repeated calls do nothing while a presenter exists, and a new one is
// made if the old one was destroyed.
void MainScreen::followAdvisor() {
    // The presenter opens the sheet for the model's advisor state, now and
    // whenever it changes, over the window that shows this screen.
    if (!advisor_)
        advisor_ = new AdvisorSheetPresenter(vm_, window());
}

void MainScreen::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Only the first show sets the splitter sizes, so hiding and showing the page again keeps the
    // widths the user dragged to.
    if (shown_)
        return;
    shown_ = true;
    // The sidebar starts at its ideal width; the chart takes the rest.
    const int total = splitter_->width();
    splitter_->setSizes(
        {std::max(chartMinimumWidth, total - sidebarIdealWidth), sidebarIdealWidth});
    // A result opened again may be waiting for one of its presentations.
    followConfirmation();
    followReport();
    followAdvisor();
}

// Opens the sheet when the model asks for it and none is open, and closes it when the model stops
// asking; before the first show it waits for showEvent to call it.
void MainScreen::followConfirmation() {
    if (!shown_)
        return;
    if (vm_->showDeleteConfirmation() && !confirmation_) {
        auto* sheet = new DeleteConfirmation(*vm_, this);
        confirmation_ = sheet;
        // However the sheet closes, the scan result stops asking for it.
        connect(sheet, &QDialog::finished, this, [this, sheet] {
            if (confirmation_ == sheet)
                confirmation_ = nullptr;
            sheet->deleteLater();
            if (vm_->showDeleteConfirmation())
                vm_->setShowDeleteConfirmation(false);
        });
        sheet->open();
    } else if (!vm_->showDeleteConfirmation() && confirmation_) {
        DeleteConfirmation* sheet = confirmation_;
        confirmation_ = nullptr;
        // The pointer is cleared before done() so the finished handler finds nothing of its own to
        // clear, and since the model no longer asks, it leaves the model as it is.
        sheet->done(QDialog::Accepted);
    }
}

void MainScreen::followReport() {
    if (!shown_)
        return;
    const std::optional<DeletionReport>& report = vm_->deletionReport();
    // Each box carries its report's id; when the model drops the report or holds a different one,
    // the old box closes first so a new one can open for the current report.
    if (report_ && (!report || report_->property("reportID").toUuid() != report->id)) {
        QMessageBox* old = report_;
        report_ = nullptr;
        old->done(QMessageBox::Ok);
    }
    if (!report || report_)
        return;
    QMessageBox* box =
        makeAlert(this, report->failures.empty() ? QMessageBox::Information : QMessageBox::Warning,
                  DeletionReportText::title(*report), DeletionReportText::summary(*report));
    box->setProperty("reportID", report->id);
    report_ = box;
    const QUuid id = report->id;
    // The id is captured by value so that, when the box finishes, only the report it showed is
    // cleared from the model, never a newer one that took its place.
    connect(box, &QMessageBox::finished, this, [this, box, id] {
        if (report_ == box)
            report_ = nullptr;
        box->deleteLater();
        if (vm_->deletionReport() && vm_->deletionReport()->id == id)
            vm_->setDeletionReport(std::nullopt);
    });
    box->open();
}
