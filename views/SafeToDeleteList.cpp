#include "views/SafeToDeleteList.h"

#include "kit/Controls.h"
#include "kit/Layouts.h"
#include "kit/LinkButton.h"
#include "kit/SymbolLabel.h"
#include "kit/TabOrder.h"
#include "kit/WrappingLabel.h"
#include "model/ClaudeCLI.h"
#include "model/Formatting.h"
#include "model/MainViewModel.h"
#include "model/NeverSuggestStore.h"
#include "views/SafeRow.h"
#include "views/TriageBanner.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>
#include <optional>

using DiskCore::NodeIndex;

SafeToDeleteList::SafeToDeleteList(MainViewModel& vm, std::function<void(int)> openSettings,
                                   QWidget* parent)
    : QWidget(parent), vm_(vm), openSettings_(std::move(openSettings)) {
    auto* layout = columnLayout(this);
    auto* banner = new TriageBanner(vm_, this);
    connect(banner, &TriageBanner::focusLeft, this, &SafeToDeleteList::focusContent);
    layout->addWidget(banner);
    contentLayout_ = columnLayout(nullptr);
    layout->addLayout(contentLayout_, 1);
    layout->addWidget(separatorLine(this));

    auto* footer = rowLayout(nullptr, 6, {12, 6, 12, 6});
    footer->addWidget(new SymbolLabel(Symbol::eyeSlash, UiColor::secondaryLabel, 14));
    neverText_ = wrappingLabel({}, TextStyle::caption, UiColor::secondaryLabel);
    footer->addWidget(neverText_, 1);
    manage_ = new LinkButton(tr("Manage…"));
    setUiFont(manage_, TextStyle::caption);
    connect(manage_, &QAbstractButton::clicked, this, [this] {
        if (openSettings_)
            openSettings_(-1); // no tab chosen: the one shown last
    });
    footer->addWidget(manage_);
    layout->addLayout(footer);

    menu_ = new QMenu(this);
    menu_->addAction(tr("Show on Chart"), this, [this] { SafeRow::showOnChart(vm_, menuNode_); });
    menu_->addAction(tr("Show in File Manager"), this, [this] { vm_.revealInFinder(menuNode_); });
    menu_->addAction(symbolIcon(Symbol::sparkles, uiColor(UiColor::secondaryLabel), 16),
                     tr("Ask AI: What Is This?"), this, [this] { vm_.askAI(menuNode_, false); });
    menu_->addSeparator();
    menu_->addAction(tr("Add to Collector"), this, [this] { vm_.collect(menuNode_); });
    menu_->addAction(symbolIcon(Symbol::eyeSlash, uiColor(UiColor::secondaryLabel), 16),
                     tr("Don’t Suggest Again"), this, [this] { vm_.dontSuggestAgain(menuNode_); });

    connect(&vm_, &MainViewModel::safeSetChanged, this, &SafeToDeleteList::rebuild);
    connect(&vm_, &MainViewModel::triageChanged, this, [this] {
        if (vm_.safeSet().isEmpty())
            rebuild();
    });
    connect(&vm_, &MainViewModel::collectorChanged, this, &SafeToDeleteList::followCollector);
    connect(&vm_, &MainViewModel::deletionProgressChanged, this,
            &SafeToDeleteList::followCollector);
    connect(&vm_.neverSuggest(), &NeverSuggestStore::pathsChanged, this,
            &SafeToDeleteList::followNeverSuggest);
    rebuild();
    followNeverSuggest();
}

QMenu* SafeToDeleteList::menuFor(NodeIndex node) {
    menuNode_ = node;
    return menu_;
}

void SafeToDeleteList::rebuild() {
    // Where the keyboard focus is, to find it again in the new rows: the same
    // control of the same folder's row, else the first control of the list.
    QWidget* focused = QApplication::focusWidget();
    const bool hadFocus = content_ && content_->isAncestorOf(focused);
    std::optional<NodeIndex> focusedNode;
    qsizetype focusedStop = 0;
    for (SafeRow* row : rows_) {
        if (hadFocus && row->isAncestorOf(focused)) {
            focusedNode = row->mark().node;
            focusedStop = tabStopsInReadingOrder(row).indexOf(focused);
        }
    }
    // The old rows may hold the sender of this change ("Don't suggest again"):
    // they go once its handling is over.
    if (content_) {
        content_->hide();
        content_->deleteLater();
    }
    rows_.clear();
    chosenSize_ = nullptr;
    addAll_ = nullptr;
    content_ = vm_.safeSet().isEmpty() ? emptyState() : marksList();
    contentLayout_->addWidget(content_);
    content_->show(); // now, not on the next turn: it may take the focus
    followCollector();
    keepTabOrderInReadingOrder(this);
    if (!hadFocus)
        return;
    for (SafeRow* row : rows_) {
        const QList<QWidget*> stops = tabStopsInReadingOrder(row);
        if (row->mark().node == focusedNode && !stops.isEmpty()) {
            stops[std::clamp<qsizetype>(focusedStop, 0, stops.size() - 1)]->setFocus(
                Qt::OtherFocusReason);
            return;
        }
    }
    focusContent();
}

void SafeToDeleteList::focusContent() {
    // The banner and the rows may both change for one change of the review:
    // the focus finds its place once both have.
    if (!focusPending_) {
        focusPending_ = true;
        QMetaObject::invokeMethod(this, &SafeToDeleteList::takeFocusBack, Qt::QueuedConnection);
    }
}

// A control of the banner or of the rows that is still shown keeps the focus;
// else the first such control takes it, never the footer's link.
void SafeToDeleteList::takeFocusBack() {
    focusPending_ = false;
    const QWidget* focused = QApplication::focusWidget();
    if (focused && focused != manage_ && isAncestorOf(focused) && focused->isVisible())
        return;
    for (QWidget* stop : tabStopsInReadingOrder(this)) {
        if (stop != manage_ && stop->isVisibleTo(this) && stop->isEnabled()) {
            stop->setFocus(Qt::OtherFocusReason);
            return;
        }
    }
}

QWidget* SafeToDeleteList::marksList() {
    auto* box = new QWidget(this);
    auto* column = columnLayout(box);

    auto* scroll = new QScrollArea(box);
    // The rows' controls are the Tab stops; Tab scrolls them into view.
    scroll->setFocusPolicy(Qt::NoFocus);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* list = new QWidget;
    auto* rows = columnLayout(list, 2, {0, 6, 0, 6});
    for (const DiskCore::SafeMark& mark : vm_.safeSet().roots(vm_.tree())) {
        auto* row = new SafeRow(vm_, mark, !excluded_.contains(mark.node), list);
        connect(row, &SafeRow::tickChanged, this, [this](NodeIndex node, bool on) {
            if (on)
                excluded_.erase(node);
            else
                excluded_.insert(node);
            followCollector();
        });
        connect(row, &SafeRow::menuRequested, this,
                [this](NodeIndex node, const QPoint& at) { menuFor(node)->popup(at); });
        rows->addWidget(row);
        rows_.push_back(row);
    }
    rows->addStretch(1);
    scroll->setWidget(list);
    list->setBackgroundRole(QPalette::Base); // a list, like the contents list
    column->addWidget(scroll, 1);
    column->addWidget(separatorLine(box));

    auto* footer = rowLayout(nullptr, 8, {12, 12, 12, 12});
    auto* selected = columnLayout(nullptr);
    selected->addWidget(plainLabel(tr("Selected"), TextStyle::caption, UiColor::secondaryLabel));
    chosenSize_ = plainLabel({}, TextStyle::title3, UiColor::label, QFont::DemiBold);
    selected->addWidget(chosenSize_);
    footer->addLayout(selected);
    footer->addStretch(1);
    addAll_ = new QPushButton(tr("Add All to Collector"));
    setButtonSymbol(addAll_, Symbol::trayAndArrowDown, UiColor::label, 16);
    makeLarge(addAll_);
    connect(addAll_, &QPushButton::clicked, this, [this] { vm_.collectAll(chosen()); });
    footer->addWidget(addAll_);
    column->addLayout(footer);
    return box;
}

QWidget* SafeToDeleteList::emptyState() {
    auto* box = new QWidget(this);
    auto* column = columnLayout(box, 8, {20, 20, 20, 20});
    column->addStretch(1);
    const int symbolSide = QFontMetrics(uiFont(TextStyle::largeTitle)).height();
    column->addWidget(new SymbolLabel(Symbol::checkmarkSeal, UiColor::secondaryLabel, symbolSide),
                      0, Qt::AlignHCenter);
    const TriageStatus& status = vm_.triage();
    const bool unavailable = ClaudeCLI::requiresNewerMacOS();
    QString text;
    switch (status.kind) {
    case TriageStatus::Kind::running:
        text = tr("Nothing marked yet — results appear here as Claude reviews the folders.");
        break;
    case TriageStatus::Kind::finished:
        text = tr("Claude didn’t find folders that are clearly safe to delete.");
        break;
    case TriageStatus::Kind::failed:
        break;
    case TriageStatus::Kind::idle:
        text = unavailable ? ClaudeCLI::requiresNewerMacOSHelp()
                           : tr("Let Claude find caches, build folders and logs you can delete "
                                "without losing anything.");
        break;
    }
    if (!text.isEmpty()) {
        WrappingLabel* label = wrappingLabel(text, TextStyle::body, UiColor::secondaryLabel);
        label->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
        column->addWidget(label);
    }
    if (status.isIdle()) {
        auto* find = new QPushButton(tr("Find Junk with AI"));
        setButtonSymbol(find, Symbol::sparkles, UiColor::label, 16);
        makeLarge(find);
        find->setEnabled(!unavailable);
        connect(find, &QPushButton::clicked, this, [this] { vm_.startTriage(); });
        column->addWidget(find, 0, Qt::AlignHCenter);
    }
    column->addStretch(1);
    return box;
}

std::vector<NodeIndex> SafeToDeleteList::chosen() const {
    std::vector<NodeIndex> nodes;
    for (const SafeRow* row : rows_) {
        const NodeIndex node = row->mark().node;
        if (!excluded_.contains(node) && !vm_.collector().contains(node))
            nodes.push_back(node);
    }
    return nodes;
}

void SafeToDeleteList::followCollector() {
    for (SafeRow* row : rows_)
        row->follow();
    if (!addAll_)
        return;
    const std::vector<NodeIndex> nodes = chosen();
    std::uint64_t total = 0;
    for (const NodeIndex node : nodes)
        total += vm_.tree().size(node);
    chosenSize_->setText(formattedByteCount(total));
    addAll_->setEnabled(!nodes.empty() && !vm_.deletionProgress());
}

void SafeToDeleteList::followNeverSuggest() {
    const auto count = vm_.neverSuggest().paths().size();
    neverText_->setText(count > 0 ? tr("Never suggested: ") + itemCountPhrase(count)
                                  : tr("Folders you never want suggested go to Settings."));
}
