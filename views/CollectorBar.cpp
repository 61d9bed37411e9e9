/*
 * Builds the Collector's bar at the foot of the window: an orange notice strip that slides open
 * and shut, above a 64-pixel bar that accepts node drags. The bar shows the collected items as
 * chips, or a hint when there are none, and ends with the total to free and Delete…, or a progress
 * bar while a deletion runs. The model's notice, collector, revision and deletion-progress signals
 * drive followNotice, followCollector and followDeletion. Drag events reach dropEvent through an
 * event filter on the bar, which tints the bar while a drag hovers and hands each dropped node to
 * the model's collect.
 */
#include "views/CollectorBar.h"

#include "kit/Controls.h"
#include "kit/FocusKeeper.h"
#include "kit/KeyedWidgets.h"
#include "kit/Layouts.h"
#include "kit/PlainText.h"
#include "kit/SymbolButton.h"
#include "kit/SymbolLabel.h"
#include "kit/WrappingLabel.h"
#include "model/Formatting.h"
#include "model/MainViewModel.h"
#include "model/NodeDrag.h"
#include "views/CollectorChip.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMimeData>
#include <QPainter>
#include <QProgressBar>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

using DiskCore::NodeIndex;

namespace {

// A widget that fills itself with a named colour at some opacity.
class Tinted : public QWidget {
public:
    // Called on every paint, so it must be set before the widget is first shown.
    std::function<QColor()> fill;

protected:
    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), fill()); }
};

// Takes the colour by value and returns it with the given opacity, from 0 to 1.
QColor withAlpha(QColor color, double alpha) {
    color.setAlphaF(float(alpha));
    return color;
}

} // namespace

CollectorBar::CollectorBar(std::shared_ptr<MainViewModel> vm, QWidget* parent)
    : QWidget(parent), vm_(std::move(vm)) {
    auto* column = columnLayout(this);
    column->addWidget(makeNotice());
    column->addWidget(makeBar());

    connect(vm_.get(), &MainViewModel::noticeChanged, this, &CollectorBar::followNotice);
    connect(vm_.get(), &MainViewModel::collectorChanged, this, &CollectorBar::followCollector);
    connect(vm_.get(), &MainViewModel::revisionChanged, this, &CollectorBar::followCollector);
    connect(vm_.get(), &MainViewModel::deletionProgressChanged, this,
            &CollectorBar::followDeletion);
    // Each follower runs once here so the first look matches the model before any signal arrives.
    followCollector();
    followDeletion();
    followNotice();
}

CollectorBar::~CollectorBar() = default;

QWidget* CollectorBar::makeNotice() {
    auto* box = new Tinted;
    box->fill = [] { return withAlpha(uiColor(UiColor::orange), 0.1); };
    noticeBox_ = box;
    auto* row = rowLayout(box, 8, {14, 6, 14, 6});
    row->addWidget(new SymbolLabel(Symbol::exclamationmarkTriangleFill, UiColor::orange, 14), 0,
                   Qt::AlignTop);
    // At most two lines, the last one cut short when the notice is longer.
    noticeText_ = wrappingLabel({}, TextStyle::callout);
    noticeText_->setMaximumLines(2);
    row->addWidget(noticeText_, 1);
    // The slide animates the box's height cap; the laid-out height follows the cap.
    noticeAnimation_ = new QPropertyAnimation(box, "maximumHeight", this);
    noticeAnimation_->setDuration(150);
    noticeAnimation_->setEasingCurve(easeOutCurve());
    // Once the slide ends, a box with no notice left is hidden, and the cap is lifted in either
    // case so a shown box can grow to fit later text.
    connect(noticeAnimation_, &QPropertyAnimation::finished, this, [this] {
        if (!vm_->notice())
            noticeBox_->hide();
        noticeBox_->setMaximumHeight(QWIDGETSIZE_MAX);
    });
    box->hide();
    return box;
}

QWidget* CollectorBar::makeBar() {
    auto* bar = new Tinted;
    // targeted_ is read at paint time; setTargeted calls update so the tint changes at once.
    bar->fill = [this] {
        return targeted_ ? withAlpha(uiColor(UiColor::accent), 0.12)
                         : uiColor(UiColor::underPageBackground);
    };
    bar_ = bar;
    bar->setFixedHeight(64);
    bar->setAcceptDrops(true);
    // The bar's drag and drop events go through eventFilter to dropEvent.
    bar->installEventFilter(this);
    auto* row = rowLayout(bar, 12, {14, 0, 14, 0});

    // The tray symbol is sized to one line of the title2 style.
    tray_ = new SymbolLabel(Symbol::tray, UiColor::secondaryLabel,
                            QFontMetrics(uiFont(TextStyle::title2)).height());
    row->addWidget(tray_);

    contents_ = new QStackedWidget;
    hint_ = plainLabel(tr("Drag segments or rows you want to delete here"), TextStyle::body,
                       UiColor::secondaryLabel);
    // These minimum widths let the bar shrink narrower than the hint's full text.
    hint_->setMinimumWidth(40);
    contents_->addWidget(hint_);
    chipArea_ = new QScrollArea;
    makeSidewaysRow(chipArea_);
    chipRow_ = new QWidget;
    auto* chipLayout = rowLayout(chipRow_, 6);
    chipLayout->addStretch(1);
    chipArea_->setWidget(chipRow_);
    chipRow_->setAutoFillBackground(false); // setWidget turns it on
    // The chip row is kept by node key: the factory makes a CollectorChip for a key that appears.
    chips_ = std::make_unique<KeyedWidgets>(
        chipLayout, KeyedWidgets::Parts{[this](KeyedWidgets::Key node) -> QWidget* {
                                            return new CollectorChip(*vm_, NodeIndex(node));
                                        },
                                        {}});
    contents_->addWidget(chipArea_);
    contents_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    contents_->setMinimumWidth(40);
    row->addWidget(contents_, 1);

    // Page 0 holds the total and Delete…, page 1 the progress; followDeletion switches between
    // them by index.
    trailing_ = new QStackedWidget;
    auto* idle = new QWidget;
    auto* idleRow = rowLayout(idle, 12);
    auto* freeColumn = columnLayout(nullptr);
    QLabel* willFree = plainLabel(tr("Will free"), TextStyle::caption, UiColor::secondaryLabel);
    willFree->setAlignment(Qt::AlignRight);
    freeColumn->addWidget(willFree);
    total_ = plainLabel({}, TextStyle::title3, UiColor::label, QFont::DemiBold);
    total_->setAlignment(Qt::AlignRight);
    freeColumn->addWidget(total_);
    idleRow->addLayout(freeColumn);
    delete_ = new QPushButton(tr("Delete…"));
    setButtonSymbol(delete_, Symbol::trash, UiColor::red, 16);
    makeLarge(delete_);
    connect(delete_, &QPushButton::clicked, this, [this] { vm_->requestDeletion(); });
    idleRow->addWidget(delete_);
    trailing_->addWidget(idle);

    auto* moving = new QWidget;
    auto* movingRow = rowLayout(moving, 8);
    progress_ = new QProgressBar;
    progress_->setTextVisible(false);
    progress_->setFixedWidth(120);
    movingRow->addWidget(progress_);
    progressText_ = plainLabel({}, TextStyle::callout);
    movingRow->addWidget(progressText_);
    trailing_->addWidget(moving);
    trailing_->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Maximum);
    row->addWidget(trailing_, 0, Qt::AlignVCenter);
    return bar;
}

QString CollectorBar::noticeText() const {
    return noticeText_->text();
}

void CollectorBar::followNotice() {
    const std::optional<QString>& notice = vm_->notice();
    // Any slide still running is stopped before the box's state is read.
    noticeAnimation_->stop();
    if (notice) {
        noticeText_->setText(oneLine(*notice));
        // Only a hidden box slides open from zero height; a box already shown just takes the new
        // text.
        if (noticeBox_->isHidden()) {
            noticeBox_->setMaximumHeight(0);
            noticeBox_->show();
            noticeAnimation_->setStartValue(0);
            // The end height is read after the text is set, so the slide opens to fit it.
            noticeAnimation_->setEndValue(noticeBox_->sizeHint().height());
            noticeAnimation_->start();
        }
    } else if (!noticeBox_->isHidden()) {
        // Closing slides from the current height to zero; the finished handler then hides the box.
        noticeAnimation_->setStartValue(noticeBox_->height());
        noticeAnimation_->setEndValue(0);
        noticeAnimation_->start();
    }
}

void CollectorBar::followCollector() {
    const DiskCore::Collector& collector = vm_->collector();
    tray_->setSymbol(collector.isEmpty() ? Symbol::tray : Symbol::trayFull);
    total_->setText(formattedByteCount(collector.totalSize(vm_->tree())));
    setEnabledKeepingFocus(delete_, !collector.isEmpty());
    // Only the chips of items that came or went change. A remove button
    // pressed from the keyboard hands the focus on to the chip now in its
    // place, else to the one before.
    // The row shows first: chips made in a shown row are shown once.
    if (!collector.isEmpty())
        contents_->setCurrentWidget(chipArea_);
    chips_->update({collector.items().begin(), collector.items().end()});
    // The hint takes the place of the chip row only after update has removed the chips.
    if (collector.isEmpty())
        contents_->setCurrentWidget(hint_);
}

std::vector<CollectorChip*> CollectorBar::chips() const {
    std::vector<CollectorChip*> shown;
    for (QWidget* chip : chips_->widgets())
        shown.push_back(static_cast<CollectorChip*>(chip));
    return shown;
}

void CollectorBar::followDeletion() {
    const std::optional<DeletionProgress> progress = vm_->deletionProgress();
    if (progress)
        focusLeaves({trailing_->widget(0)}); // "Delete…" hides
    trailing_->setCurrentIndex(progress ? 1 : 0);
    if (progress) {
        // The range's top is at least 1: with a total of 0, a 0-to-0 range would make the bar show
        // as busy instead of empty.
        progress_->setRange(0, static_cast<int>(std::max<std::int64_t>(progress->total, 1)));
        progress_->setValue(static_cast<int>(progress->done));
        progressText_->setText(tr("Moving %1/%2").arg(progress->done).arg(progress->total));
        // The minimum width is measured on the total's digit count in zeros, e.g. "Moving 000/250"
        // for a total of 250, so the label does not widen as the count of done items grows.
        progressText_->setMinimumWidth(progressText_->fontMetrics().horizontalAdvance(
            tr("Moving %1/%2")
                .arg(QString(QString::number(progress->total).size(), QLatin1Char('0')),
                     QString::number(progress->total))));
    }
    std::vector<QWidget*> removeButtons;
    for (CollectorChip* chip : chips())
        removeButtons.push_back(chip->removeButton());
    // Together: disabled one by one, they would pass the focus from each to the next.
    setEnabledKeepingFocus(removeButtons, !progress);
}

// Sets the drop tint of the bar and the colour of its tray symbol together.
void CollectorBar::setTargeted(bool targeted) {
    targeted_ = targeted;
    tray_->setColor(targeted ? UiColor::accent : UiColor::secondaryLabel);
    bar_->update();
}

bool CollectorBar::eventFilter(QObject* watched, QEvent* event) {
    // Events of the bar itself go to dropEvent, whose answer says whether they were handled.
    if (watched == bar_)
        return dropEvent(event);
    return QWidget::eventFilter(watched, event);
}

// Only node drags of this application: their data carries this process's token.
bool CollectorBar::dropEvent(QEvent* event) {
    // A DragEnter event is a kind of QDragMoveEvent, so both are handled through that type; a drag
    // without a node is ignored, so the bar takes no drop from it.
    switch (event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove: {
        auto* drag = static_cast<QDragMoveEvent*>(event);
        if (NodeDrag::carriesNode(drag->mimeData())) {
            drag->setDropAction(Qt::CopyAction);
            drag->accept();
            setTargeted(true);
        } else {
            drag->ignore();
        }
        return true;
    }
    case QEvent::DragLeave:
        setTargeted(false);
        return true;
    case QEvent::Drop: {
        auto* drop = static_cast<QDropEvent*>(event);
        setTargeted(false);
        // The callback holds only a weak pointer, so a node that arrives after the model is gone
        // is collected nowhere.
        const std::weak_ptr<MainViewModel> model = vm_;
        const bool taken = NodeDrag::loadNodes({drop->mimeData()}, [model](NodeIndex node) {
            if (const std::shared_ptr<MainViewModel> vm = model.lock())
                vm->collect(node);
        });
        // The drop is accepted as a copy only when loadNodes reports it took the data.
        if (taken) {
            drop->setDropAction(Qt::CopyAction);
            drop->accept();
        } else {
            drop->ignore();
        }
        return true;
    }
    default:
        // Returning false lets every other event reach the bar as usual.
        return false;
    }
}
