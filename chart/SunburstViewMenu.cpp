// The chart view's context menu and dragging segments out of the chart.
#include "chart/ChartOverlays.h"
#include "chart/DragBadge.h"
#include "chart/SunburstView.h"
#include "kit/Symbols.h"
#include "kit/UiColors.h"
#include "model/ClaudeCLI.h"
#include "model/Formatting.h"
#include "model/NodeDrag.h"

#include <QContextMenuEvent>
#include <QDrag>
#include <QMenu>
#include <QMimeData>

using DiskCore::ChartSegment;
using DiskCore::NodeIndex;

// A menu is built only for a real segment of an installed slice with a tree. A remainder segment
// gets none. Which items appear depends on the tree and on the delegate. "Add to Collector" is
// always present, but it is disabled when the delegate is gone or when it gives a protection
// reason.
std::unique_ptr<QMenu> SunburstView::contextMenu(QPointF point) {
    const Hit hit = hitTest(point);
    if (hit.kind != Hit::Kind::segment || !slice_ || !tree_)
        return nullptr;
    const ChartSegment& segment = slice_->segments[static_cast<std::size_t>(hit.index)];
    if (segment.isOther)
        return nullptr;
    const NodeIndex node = segment.node;
    const auto delegate = this->delegate();

    auto menu = std::make_unique<QMenu>(this);
    menu->setToolTipsVisible(true);
    // Each item stores the node in its action's data. When triggered, it calls the given delegate
    // member with the node read back from that data.
    const auto item = [&](const QString& text,
                          void (SunburstViewDelegate::*action)(NodeIndex)) -> QAction* {
        QAction* added = menu->addAction(text);
        added->setData(QVariant::fromValue<int>(node));
        connect(added, &QAction::triggered, this, [this, added, action] {
            // The node travels with the item; anything but a number does nothing.
            const QVariant data = added->data();
            if (data.typeId() != QMetaType::Int)
                return;
            // The delegate is looked up again when the item fires, rather than when the menu was
            // built. If the delegate has gone since then, the item does nothing.
            if (const auto current = this->delegate())
                ((*current).*action)(static_cast<NodeIndex>(data.toInt()));
        });
        return added;
    };

    if (tree_->isDirectory(node))
        item(tr("Open as Center"), &SunburstViewDelegate::openAsCenter);
    if (tree_->url(node))
        item(tr("Show in File Manager"), &SunburstViewDelegate::revealInFinder);
    if (delegate && delegate->canAskAI(node)) {
        QAction* ask = item(tr("Ask AI: What Is This?"), &SunburstViewDelegate::askAI);
        ask->setIcon(symbolIcon(Symbol::sparkles, uiColor(UiColor::secondaryLabel, palette()), 16));
        if (ClaudeCLI::requiresNewerMacOS()) {
            ask->setEnabled(false);
            ask->setToolTip(ClaudeCLI::requiresNewerMacOSHelp());
        }
    }
    menu->addSeparator();
    QAction* collect = item(tr("Add to Collector"), &SunburstViewDelegate::collect);
    collect->setEnabled(delegate && !delegate->protectionReason(node));
    if (delegate && delegate->canNeverSuggest(node))
        item(tr("Don’t Suggest Again"), &SunburstViewDelegate::neverSuggest);
    return menu;
}

void SunburstView::contextMenuEvent(QContextMenuEvent* event) {
    std::unique_ptr<QMenu> menu = contextMenu(event->pos());
    if (!menu)
        return;
    // The menu is taken out of the unique_ptr because popup() returns at once. WA_DeleteOnClose
    // makes Qt delete the menu once it closes.
    QMenu* shown = menu.release();
    shown->setAttribute(Qt::WA_DeleteOnClose);
    shown->popup(event->globalPos());
}

void SunburstView::startDrag(QPointF) {
    // The drag uses the hit recorded at mouse-down, not the point passed in. An index outside the
    // slice's segments starts no drag.
    if (mouseDownHit_.index < 0 ||
        static_cast<std::size_t>(mouseDownHit_.index) >= slice_->segments.size())
        return;
    const ChartSegment& segment = slice_->segments[static_cast<std::size_t>(mouseDownHit_.index)];
    if (segment.isOther)
        return;
    const auto delegate = this->delegate();
    // Remainders and nodes with a protection reason are never dragged out. This matches the
    // collect item that the menu disables for them.
    if (!delegate || delegate->protectionReason(segment.node))
        return;

    const NodeIndex node = segment.node;
    auto* drag = new QDrag(this);
    drag->setMimeData(NodeDrag::mimeData(node).release());
    const QPixmap badge = dragBadge(shownName(*tree_, node), formattedByteCount(tree_->size(node)),
                                    uiColor(UiColor::accent, palette()), devicePixelRatioF());
    drag->setPixmap(badge);
    // The badge sits just right of the pointer, centred on it vertically.
    drag->setHotSpot(QPoint(12, int(badge.deviceIndependentSize().height() / 2)));
    // A runner set through setDragRunner() takes the place of the copy-action exec(). In either
    // case the drag is freed later through deleteLater(), after the runner or exec() has returned.
    if (dragRunner_)
        dragRunner_(*drag);
    else
        drag->exec(Qt::CopyAction);
    drag->deleteLater();
}
