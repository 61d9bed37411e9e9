/*
 * Builds the contents pane: a header with the focus folder's name and a size-and-count summary,
 * over a one-column table whose rows come from ContentsModel and are painted by ContentsDelegate.
 * The view model holds the selection: showSelection copies it into the table with syncing_ set,
 * and takeSelection copies the user's changes back, skipping the changes showSelection makes
 * itself. Event filters on the view and its viewport turn one left click on a folder into opening
 * it, a press and release on a row's toggle into collecting, pointer moves into hover highlights,
 * and the menu keys and Return into the context menu and opening. A model reset clears all
 * per-press state and applies the selection, the current row and the header again.
 */
#include "views/ContentsList.h"

#include "kit/AccessibleRows.h"
#include "kit/Controls.h"
#include "kit/ElidedLabel.h"
#include "kit/Layouts.h"
#include "kit/StyleBinding.h"
#include "kit/Symbols.h"
#include "model/ClaudeCLI.h"
#include "model/Formatting.h"
#include "model/HighlightState.h"
#include "model/MainViewModel.h"
#include "views/ContentsDelegate.h"
#include "views/ContentsModel.h"
#include "views/NodeText.h"

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QFrame>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QStyleHints>
#include <QTableView>
#include <QVBoxLayout>

using DiskCore::NodeIndex;

ContentsList::ContentsList(std::shared_ptr<MainViewModel> vm, QWidget* parent)
    : QWidget(parent), vm_(std::move(vm)) {
    auto* layout = columnLayout(this);

    auto* header = new QWidget(this);
    auto* headerLayout = columnLayout(header, 2, {12, 8, 12, 8});
    title_ = new ElidedLabel(header);
    setUiFont(title_, TextStyle::headline);
    summary_ = plainLabel({}, TextStyle::caption, UiColor::secondaryLabel);
    headerLayout->addWidget(title_);
    headerLayout->addWidget(summary_);
    layout->addWidget(header);
    layout->addWidget(separatorLine(this));

    // A one-column table rather than a list view: its rows have one fixed
    // height, so a folder of a million children is laid out at once, where a
    // list view places every row in turn.
    view_ = new QTableView(this);
    rows_ = new ContentsModel(vm_, this);
    delegate_ = new ContentsDelegate(*vm_, this);
    view_->setModel(rows_);
    view_->setItemDelegate(delegate_);
    view_->horizontalHeader()->hide();
    view_->horizontalHeader()->setStretchLastSection(true);
    view_->verticalHeader()->hide();
    // Fixed sections take their height from the default section size set by the font applier
    // below.
    view_->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // A minimum of 1 keeps the header's own minimum from raising a small rowHeight.
    view_->verticalHeader()->setMinimumSectionSize(1);
    // Rows follow the application's font, as the delegate's fonts do.
    StyleBinding::of(view_).setFontApplier(
        [this] { view_->verticalHeader()->setDefaultSectionSize(ContentsDelegate::rowHeight()); });
    view_->setShowGrid(false);
    view_->setWordWrap(false);
    view_->setCornerButtonEnabled(false);
    view_->setTabKeyNavigation(false);
    view_->setSelectionBehavior(QAbstractItemView::SelectRows);
    // One row at a time: takeSelection reads only the first selected index.
    view_->setSelectionMode(QAbstractItemView::SingleSelection);
    view_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view_->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    view_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view_->setFrameShape(QFrame::NoFrame);
    // The rows draw the selection themselves, inset and rounded.
    QPalette noSelection;
    noSelection.setColor(QPalette::Highlight, Qt::transparent);
    view_->setPalette(noSelection);
    // Without mouse tracking the viewport would see moves only while a button is held, and
    // hovering would mark nothing.
    view_->setMouseTracking(true);
    view_->setDragEnabled(true);
    // Rows can be dragged out, as a copy, but nothing can be dropped on the list.
    view_->setDragDropMode(QAbstractItemView::DragOnly);
    view_->setDefaultDropAction(Qt::CopyAction);
    view_->setContextMenuPolicy(Qt::CustomContextMenu);
    view_->setAccessibleName(tr("Contents"));
    exposeRowsOnlyWhileShown(view_);
    // The viewport receives the mouse events and the view the key events, so both are filtered;
    // eventFilter tells them apart.
    view_->viewport()->installEventFilter(this);
    view_->installEventFilter(this);
    layout->addWidget(view_, 1);

    makeActions();

    connect(view_, &QWidget::customContextMenuRequested, this, &ContentsList::showMenuAt);
    // Only files open on a double click; a folder was opened by the first click's release in
    // viewportEvent.
    connect(view_, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex& index) {
        // Folders open on the first click.
        const NodeIndex node = rows_->nodeAt(index.row());
        if (node >= 0 && !vm_->tree().isDirectory(node))
            open(node);
    });
    connect(view_->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &ContentsList::takeSelection);
    // Row numbers kept from before a reset no longer match the rows, so they are dropped.
    // showSelection runs before startOnFirstRow, so the first row becomes current only when no
    // selected row did.
    connect(rows_, &QAbstractItemModel::modelReset, this, [this] {
        pointerOn_.reset();
        togglePressRow_.reset();
        pressRow_.reset();
        showSelection();
        startOnFirstRow();
        updateHeader();
    });
    // Selections made elsewhere, such as on the chart, are mirrored here.
    connect(vm_.get(), &MainViewModel::selectionChanged, this, &ContentsList::showSelection);
    updateHeader();
    showSelection();
}

QAbstractItemView* ContentsList::view() const {
    return view_;
}

ContentsList::~ContentsList() {
    // The view's viewport goes after this object; it must not call back.
    view_->viewport()->removeEventFilter(this);
    view_->removeEventFilter(this);
}

void ContentsList::makeActions() {
    // The menu and its actions are made once; menuFor sets menuNode_ before each popup, and the
    // handlers read it when triggered, so they act on the node the menu was last opened for.
    menu_ = new QMenu(this);
    menu_->setToolTipsVisible(true);
    openAction_ = menu_->addAction(tr("Open as Center"));
    revealAction_ = menu_->addAction(tr("Show in File Manager"));
    askAction_ = menu_->addAction(tr("Ask AI: What Is This?"));
    menu_->addSeparator();
    collectAction_ = menu_->addAction(tr("Add to Collector"));
    dontSuggestAction_ = menu_->addAction(tr("Don’t Suggest Again"));
    connect(openAction_, &QAction::triggered, this, [this] { vm_->zoomIn(menuNode_); });
    connect(revealAction_, &QAction::triggered, this, [this] { vm_->revealInFinder(menuNode_); });
    connect(askAction_, &QAction::triggered, this, [this] { vm_->askAI(menuNode_, false); });
    connect(collectAction_, &QAction::triggered, this, [this] { vm_->collect(menuNode_); });
    connect(dontSuggestAction_, &QAction::triggered, this,
            [this] { vm_->dontSuggestAgain(menuNode_); });
}

QMenu* ContentsList::menuFor(NodeIndex node) {
    const DiskCore::FileTree& tree = vm_->tree();
    // An index outside the tree gets no menu.
    if (node < 0 || node >= tree.count())
        return nullptr;
    menuNode_ = node;
    // Symbols in the colours of the palette as it is now.
    const QColor symbolColor = uiColor(UiColor::secondaryLabel);
    askAction_->setIcon(symbolIcon(Symbol::sparkles, symbolColor, 16));
    dontSuggestAction_->setIcon(symbolIcon(Symbol::eyeSlash, symbolColor, 16));
    // Only folders can be opened as the centre, and only nodes with a URL can be shown in the file
    // manager.
    openAction_->setVisible(tree.isDirectory(node));
    revealAction_->setVisible(tree.url(node).has_value());
    askAction_->setVisible(tree.isAlive(node) && tree.path(node).has_value());
    // When the AI helper reports that it needs a newer macOS, the action stays visible but
    // disabled, with the reason as its tooltip.
    const bool aiUnavailable = ClaudeCLI::requiresNewerMacOS();
    askAction_->setEnabled(!aiUnavailable);
    askAction_->setToolTip(aiUnavailable ? ClaudeCLI::requiresNewerMacOSHelp() : QString());
    // Collecting is offered only when the view model's policy gives no reason against it.
    collectAction_->setEnabled(!vm_->policy().reason(node, tree).has_value());
    dontSuggestAction_->setVisible(canStopSuggesting(tree, node));
    return menu_;
}

void ContentsList::open(NodeIndex node) {
    // Out-of-range nodes, including the -1 that nodeAt of ContentsModel gives for an unknown row,
    // are ignored.
    if (node < 0 || node >= vm_->tree().count())
        return;
    // Folders become the new focus; files are shown in the file manager.
    if (vm_->tree().isDirectory(node))
        vm_->zoomIn(node);
    else
        vm_->revealInFinder(node);
}

void ContentsList::updateHeader() {
    const DiskCore::FileTree& tree = vm_->tree();
    const NodeIndex focus = vm_->focus();
    title_->setText(NodeText::name(tree, focus));
    // Reads as the focus size, a middle dot, then the item-count phrase.
    summary_->setText(formattedByteCount(tree.size(focus)) + QStringLiteral(" · ") +
                      itemCountPhrase(tree.itemCount(focus)));
}

void ContentsList::showSelection() {
    const std::optional<NodeIndex> selected = vm_->selection();
    const std::optional<int> row = selected ? rows_->rowOf(*selected) : std::nullopt;
    // The table emits selectionChanged while it is changed here, and syncing_ keeps takeSelection
    // from sending that back to the view model.
    syncing_ = true;
    if (row) {
        const QModelIndex index = rows_->index(*row);
        // Makes the row current as well as selected, so the keyboard starts from it.
        view_->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
        view_->scrollTo(index);
    } else {
        // A selection that is not one of this folder's rows clears the table's selection.
        view_->selectionModel()->clearSelection();
    }
    syncing_ = false;
}

// A folder just opened has no selected row: its first row is current, so
// that a list with the keyboard focus shows it and the arrows and Return
// start there. Going up selects the folder left, which is current then.
void ContentsList::startOnFirstRow() {
    // Runs only when no row is current and the folder has rows.
    if (view_->currentIndex().isValid() || rows_->rowCount() == 0)
        return;
    const QModelIndex first = rows_->index(0);
    // NoUpdate makes the row current without selecting it, so the view model's empty selection
    // stays empty.
    view_->selectionModel()->setCurrentIndex(first, QItemSelectionModel::NoUpdate);
    view_->scrollTo(first);
}

void ContentsList::takeSelection() {
    if (syncing_)
        return;
    const QModelIndexList selected = view_->selectionModel()->selectedIndexes();
    // Emptying the table's selection empties the view model's; rows that map to no node change
    // nothing.
    if (selected.isEmpty()) {
        vm_->select(std::nullopt);
        return;
    }
    const NodeIndex node = rows_->nodeAt(selected.first().row());
    if (node >= 0)
        vm_->select(node);
}

// Empty space below the rows, and rows that map to no node, give no node.
std::optional<NodeIndex> ContentsList::nodeAt(const QPoint& viewportPos) const {
    const QModelIndex index = view_->indexAt(viewportPos);
    if (!index.isValid())
        return std::nullopt;
    const NodeIndex node = rows_->nodeAt(index.row());
    return node >= 0 ? std::optional(node) : std::nullopt;
}

void ContentsList::showMenuAt(const QPoint& viewportPos) {
    const std::optional<NodeIndex> node = nodeAt(viewportPos);
    if (!node)
        return; // empty space has no menu
    if (QMenu* menu = menuFor(*node))
        menu->popup(view_->viewport()->mapToGlobal(viewportPos));
}

// The pointer entering a row marks its node; leaving a row clears the mark
// only while it is still that row's, so the order of the two never matters.
void ContentsList::hoverAt(const QPoint& viewportPos) {
    // A negative x means the pointer has left the viewport: the Leave case passes (-1, -1).
    const std::optional<NodeIndex> now = viewportPos.x() < 0 ? std::nullopt : nodeAt(viewportPos);
    if (now == pointerOn_)
        return;
    HighlightState& highlight = vm_->highlight();
    // A node the highlight no longer holds from this list is left as it is.
    if (pointerOn_ && highlight.hovered() == pointerOn_)
        highlight.setHovered(std::nullopt);
    pointerOn_ = now;
    if (now)
        highlight.setHovered(now);
}

bool ContentsList::eventFilter(QObject* watched, QEvent* event) {
    // The viewport takes the mouse filter, the view the keys; anything else goes to the base
    // class.
    if (watched == view_->viewport())
        return viewportEvent(event);
    if (watched == view_)
        return keyEvent(event);
    return QWidget::eventFilter(watched, event);
}

bool ContentsList::viewportEvent(QEvent* event) {
    // A true result keeps the event from the view; false lets the view handle it as usual.
    switch (event->type()) {
    case QEvent::MouseMove:
        // False: the view still gets the moves, for its own hover handling and drags.
        hoverAt(static_cast<QMouseEvent*>(event)->position().toPoint());
        return false;
    case QEvent::Leave:
        hoverAt({-1, -1});
        return false;
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseButtonRelease: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        const QPoint pos = mouse->position().toPoint();
        // A right press would move the selection: the menu acts on the row it
        // was asked for, whatever is selected.
        if (mouse->button() == Qt::RightButton)
            return true;
        // Middle and other buttons reach the view untouched.
        if (mouse->button() != Qt::LeftButton)
            return false;
        // The second click of a double click on a folder that the first one
        // opened would land on a row of the new folder.
        if (event->type() != QEvent::MouseButtonRelease && openedByClick_.isValid() &&
            openedByClick_.elapsed() < QApplication::styleHints()->mouseDoubleClickInterval() &&
            (pos - openedAt_).manhattanLength() <=
                QApplication::styleHints()->mouseDoubleClickDistance()) {
            openedByClick_.invalidate();
            return true;
        }
        const QModelIndex index = view_->indexAt(pos);
        const bool onToggle =
            index.isValid() && ContentsDelegate::toggleRect(view_->visualRect(index)).contains(pos);
        if (event->type() == QEvent::MouseButtonRelease) {
            // A release after a toggle press is always eaten; it collects only when it lands on
            // the toggle of the same row and the toggle is enabled, so moving off before letting
            // go cancels.
            if (const std::optional<int> pressed = std::exchange(togglePressRow_, std::nullopt)) {
                if (onToggle && index.row() == *pressed) {
                    const NodeIndex node = rows_->nodeAt(index.row());
                    if (node >= 0 && CollectLook::of(*vm_, node).enabled)
                        toggleCollect(*vm_, node);
                }
                return true;
            }
            // One click on a folder opens it.
            const std::optional<int> pressed = std::exchange(pressRow_, std::nullopt);
            // Opens only when the press and release were on the same row; the release still
            // returns false so the view finishes its own selection.
            if (pressed && index.isValid() && index.row() == *pressed) {
                const NodeIndex node = rows_->nodeAt(index.row());
                if (node >= 0 && vm_->tree().isDirectory(node)) {
                    // The time and place of this opening are kept for the double-click guard
                    // above.
                    openedByClick_.start();
                    openedAt_ = pos;
                    open(node);
                }
            }
            return false;
        }
        // Eating the press on a toggle keeps the view from selecting the row or starting a drag.
        if (onToggle) {
            togglePressRow_ = index.row();
            return true;
        }
        // Only a press records the row: after a double-click event, the release that follows finds
        // no pressed row and opens nothing.
        if (event->type() == QEvent::MouseButtonPress)
            pressRow_ = index.isValid() ? std::optional(index.row()) : std::nullopt;
        return false;
    }
    default:
        return false;
    }
}

bool ContentsList::keyEvent(QEvent* event) {
    if (event->type() != QEvent::KeyPress)
        return false;
    auto* key = static_cast<QKeyEvent*>(event);
    const QModelIndex current = view_->currentIndex();
    // The Menu key or Shift+F10 opens the menu 40 pixels into the current row; the key is consumed
    // even when no row is current.
    const bool menuKey = key->key() == Qt::Key_Menu ||
                         (key->key() == Qt::Key_F10 && key->modifiers() == Qt::ShiftModifier);
    if (menuKey) {
        if (current.isValid()) {
            const QRect rect = view_->visualRect(current);
            showMenuAt(QPoint(rect.left() + 40, rect.center().y()));
        }
        return true;
    }
    // Return or Enter, alone or from the keypad, opens the current row: a folder becomes the focus
    // and a file is shown in the file manager.
    if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) &&
        (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
        // open ignores a row that maps to no node.
        if (current.isValid())
            open(rows_->nodeAt(current.row()));
        return true;
    }
    return false;
}
