/*
 * Shows the folders the AI review marked as safe to delete as rows kept in step with the view
 * model's marks, with a footer that sums the ticked rows, or an empty state drawn from the review
 * status while there are no marks. View model signals drive everything: mark changes go through
 * followMarks, which updates the rows through KeyedWidgets, rebuilds rows_, swaps the empty state
 * and ends in followCollector. Collector and deletion changes recompute the total and the "Add
 * All" state. The unticked set excluded_ is read both when a row is made and when chosen()
 * filters. One context menu serves every row, and menuFor sets the node its actions use before it
 * shows.
 */
#include "views/SafeToDeleteList.h"

#include "kit/Controls.h"
#include "kit/FocusKeeper.h"
#include "kit/KeyedWidgets.h"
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
    // The banner gets a callback rather than a widget, so each call reads the rows as they stand
    // at that moment.
    auto* layout = columnLayout(this);
    banner_ = new TriageBanner(
        vm_, [this] { return firstSafeControl(); }, this);
    layout->addWidget(banner_);
    // The marks list goes in at index 0 and the empty state is appended after it; stretch 1 gives
    // this area the spare height above the footer.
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

    // The actions read menuNode_ only when triggered, so menuFor must set it before the menu pops
    // up.
    menu_ = new QMenu(this);
    menu_->addAction(tr("Show on Chart"), this, [this] { SafeRow::showOnChart(vm_, menuNode_); });
    menu_->addAction(tr("Show in File Manager"), this, [this] { vm_.revealInFinder(menuNode_); });
    menu_->addAction(symbolIcon(Symbol::sparkles, uiColor(UiColor::secondaryLabel), 16),
                     tr("Ask AI: What Is This?"), this, [this] { vm_.askAI(menuNode_, false); });
    menu_->addSeparator();
    menu_->addAction(tr("Add to Collector"), this, [this] { vm_.collect(menuNode_); });
    menu_->addAction(symbolIcon(Symbol::eyeSlash, uiColor(UiColor::secondaryLabel), 16),
                     tr("Don’t Suggest Again"), this, [this] { vm_.dontSuggestAgain(menuNode_); });

    connect(&vm_, &MainViewModel::safeSetChanged, this, &SafeToDeleteList::followMarks);
    connect(&vm_, &MainViewModel::triageChanged, this, &SafeToDeleteList::followReview);
    connect(&vm_, &MainViewModel::collectorChanged, this, &SafeToDeleteList::followCollector);
    // A running deletion disables "Add All", so its progress is followed like a Collector change.
    connect(&vm_, &MainViewModel::deletionProgressChanged, this,
            &SafeToDeleteList::followCollector);
    connect(&vm_.neverSuggest(), &NeverSuggestStore::pathsChanged, this,
            &SafeToDeleteList::followNeverSuggest);
    // Both run once here so the rows, the empty state, the total and the footer text show the
    // current state before any signal arrives.
    followMarks();
    followNeverSuggest();
}

SafeToDeleteList::~SafeToDeleteList() = default;

QMenu* SafeToDeleteList::menuFor(NodeIndex node) {
    menuNode_ = node;
    return menu_;
}

void SafeToDeleteList::followMarks() {
    const std::vector<DiskCore::SafeMark> marks = vm_.safeSet().roots(vm_.tree());
    // The marks list is made on the first non-empty set and then kept; later it is only hidden.
    if (!marks.empty() && !marksList_)
        makeMarksList();
    // Without marks, a focus in the list leaves it at once, for what follows
    // the list, rather than from row to row as they go.
    if (marks.empty() && marksList_)
        focusLeaves({marksList_});
    // rowList_ exists only after makeMarksList, so before the first marks there are no rows to
    // update.
    if (rowList_) {
        std::vector<KeyedWidgets::Key> nodes;
        nodes.reserve(marks.size());
        for (const DiskCore::SafeMark& mark : marks)
            nodes.push_back(mark.node);
        rowList_->update(nodes);
        // update may make or drop rows, so rows_ is rebuilt from the widgets KeyedWidgets now
        // holds, in its order.
        rows_.clear();
        for (QWidget* row : rowList_->widgets())
            rows_.push_back(static_cast<SafeRow*>(row));
        marksList_->setVisible(!marks.empty());
    }
    // After the rows: the focus of an empty state that goes finds them.
    showEmptyState(marks.empty());
    // New rows must pick up the Collector state, and the total must cover them.
    followCollector();
}

void SafeToDeleteList::followReview() {
    // "Find Junk with AI" pressed from the keyboard hands the focus on to the
    // review's "Stop", as the banner's own buttons do.
    if (vm_.safeSet().isEmpty())
        showEmptyState(true, banner_->handOffControl());
}

QWidget* SafeToDeleteList::firstSafeControl() {
    const auto& marks = vm_.safeSet().marks();
    // The tick box comes first; when a row's tick is disabled, its collect toggle is taken
    // instead. isVisibleTo(window()) judges visibility within the window even if the window itself
    // is not shown.
    for (SafeRow* row : rows_) {
        // A row whose mark went is about to go too.
        if (!marks.contains(row->mark().node))
            continue;
        for (QWidget* control :
             {static_cast<QWidget*>(row->tick()), static_cast<QWidget*>(row->collectButton())}) {
            if (control->isVisibleTo(window()) && control->isEnabled())
                return control;
        }
    }
    return nullptr;
}

void SafeToDeleteList::makeMarksList() {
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
    // The trailing stretch keeps the rows packed at the top when they don't fill the scroll area.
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

    // Index 0 puts the list above an empty state that may already be in the layout.
    contentLayout_->insertWidget(0, box);
    marksList_ = box;
    box->show();
    linkIntoTabOrder(box);
    // The second part decides whether an existing row still fits its key. A row fits only if its
    // node is still marked, the mark equals the row's copy and the tree's size matches. Example: a
    // folder shown at 2 GB that now measures 1.5 GB fails the check.
    rowList_ = std::make_unique<KeyedWidgets>(
        rows, KeyedWidgets::Parts{
                  [this](KeyedWidgets::Key node) -> QWidget* { return makeRow(NodeIndex(node)); },
                  // A row shows its mark and its folder's size as they were
                  // when it was made; after a change it is made again.
                  [this](const QWidget* widget, KeyedWidgets::Key node) {
                      const auto* row = static_cast<const SafeRow*>(widget);
                      const auto& marks = vm_.safeSet().marks();
                      const auto mark = marks.find(NodeIndex(node));
                      return mark != marks.end() && row->mark() == mark->second &&
                             row->size() == vm_.tree().size(NodeIndex(node));
                  }});
}

SafeRow* SafeToDeleteList::makeRow(NodeIndex node) {
    // A row made again after a change keeps its untick, because the tick comes from excluded_.
    // at() needs the node to be marked; keys come from the current marks.
    auto* row = new SafeRow(vm_, vm_.safeSet().marks().at(node), !excluded_.contains(node));
    // Made at the width of the rows around it: its wrapping reason is laid
    // out for that width once, not first for a width it never gets.
    if (!rows_.empty())
        row->resize(rows_.front()->width(), row->height());
    connect(row, &SafeRow::tickChanged, this, [this](NodeIndex changed, bool on) {
        // erase and insert are no-ops when the node is already in the state asked for, so repeated
        // toggles are harmless.
        if (on)
            excluded_.erase(changed);
        else
            excluded_.insert(changed);
        followCollector();
    });
    connect(row, &SafeRow::menuRequested, this,
            [this](NodeIndex at, const QPoint& where) { menuFor(at)->popup(where); });
    return row;
}

void SafeToDeleteList::showEmptyState(bool shown, QWidget* heir) {
    // The key pairs the review kind with whether the AI needs a newer system. Example: a shown
    // state made while running is dropped and rebuilt when the kind becomes finished.
    const std::pair<int, bool> state{int(vm_.triage().kind), ClaudeCLI::requiresNewerMacOS()};
    // The old widget leaves the fields first but is removed last, after the new one is in the
    // layout and the Tab order.
    QWidget* old = nullptr;
    if (emptyState_ && (!shown || emptyStateFor_ != state)) {
        old = emptyState_;
        emptyState_ = nullptr;
        emptyStateFor_.reset();
    }
    if (shown && !emptyState_) {
        emptyState_ = emptyState();
        emptyStateFor_ = state;
        contentLayout_->addWidget(emptyState_);
        emptyState_->show();
        linkIntoTabOrder(emptyState_);
    }
    // It may hold the sender of this change ("Find Junk with AI").
    if (old)
        removeFromWindow(old, heir);
}

QWidget* SafeToDeleteList::emptyState() {
    auto* box = new QWidget(this);
    auto* column = columnLayout(box, 8, {20, 20, 20, 20});
    column->addStretch(1);
    // The symbol is as tall as a line of the largest title text.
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
        // A failed review leaves the text empty, so only the symbol shows here.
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
    // While idle the button always shows, but it stays disabled when the AI is unavailable, next
    // to the help text explaining why.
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
        // Rows are walked in rows_ order; a folder already in the Collector is skipped even when
        // it is ticked.
        if (!excluded_.contains(node) && !vm_.collector().contains(node))
            nodes.push_back(node);
    }
    return nodes;
}

void SafeToDeleteList::followCollector() {
    for (SafeRow* row : rows_)
        row->follow();
    // addAll_ and chosenSize_ exist only once the marks list is made; before that only the rows,
    // if any, follow.
    if (!addAll_)
        return;
    const std::vector<NodeIndex> nodes = chosen();
    std::uint64_t total = 0;
    for (const NodeIndex node : nodes)
        total += vm_.tree().size(node);
    chosenSize_->setText(formattedByteCount(total));
    // Enabled only with at least one chosen folder and no deletion running.
    setEnabledKeepingFocus(addAll_, !nodes.empty() && !vm_.deletionProgress());
}

void SafeToDeleteList::followNeverSuggest() {
    const auto count = vm_.neverSuggest().paths().size();
    // With no paths the footer points to Settings instead of showing a count.
    neverText_->setText(count > 0 ? tr("Never suggested: ") + itemCountPhrase(count)
                                  : tr("Folders you never want suggested go to Settings."));
}
