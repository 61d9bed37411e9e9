/*
 * Paints the rows of the contents list straight from the view model's file tree, taking from the
 * item model only each row's node index and its hover flag. paint lays a row out in one pass: from
 * the left edge the swatch, the symbol, then the name over its share bar; from the right edge the
 * toggle, the badge when there is one, and the size column, and the name gets whatever width is
 * left between. toggleRect and badgeRect are static, so the list's mouse handling and helpEvent
 * test the same regions that paint draws. Fonts and their metrics are cached for the current
 * application font, while rowHeight measures afresh on each call.
 */
#include "views/ContentsDelegate.h"

#include "kit/Controls.h"
#include "kit/PlainText.h"
#include "kit/Shapes.h"
#include "kit/Symbols.h"
#include "kit/UiFont.h"
#include "model/Formatting.h"
#include "model/MainViewModel.h"
#include "views/ContentsModel.h"
#include "views/NodeText.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QFontMetricsF>
#include <QHelpEvent>
#include <QPainter>
#include <QPainterPath>
#include <QToolTip>

#include <algorithm>
#include <cmath>

using DiskCore::NodeFlags;
using DiskCore::NodeIndex;
using DiskCore::NodeKind;

namespace {

constexpr int inset = 8;   // the inset list's margin on both sides of a row
constexpr int padding = 6; // inside the row's rounded background
constexpr int spacing = 8; // between the parts of a row
constexpr int toggleSide = 22;
constexpr int badgeSide = 16;

QColor faded(QColor color, double opacity) {
    // Multiplies the colour's own alpha, so a colour that is already translucent grows fainter:
    // alpha 0.5 at 0.22 gives 0.11.
    color.setAlphaF(float(color.alphaF() * opacity));
    return color;
}

} // namespace

ContentsDelegate::ContentsDelegate(MainViewModel& vm, QObject* parent)
    : QStyledItemDelegate(parent), vm_(vm) {}

ContentsDelegate::~ContentsDelegate() = default;

// The two text styles of a row, made again only when the application's font changes.
const ContentsDelegate::Fonts& ContentsDelegate::fonts() const {
    const QFont application = QApplication::font();
    // The application font is compared on every call, so a font change rebuilds the cache on the
    // next paint; fonts_ is mutable so the const paint can fill it.
    if (!fonts_ || fonts_->application != application) {
        const QFont body = uiFont(TextStyle::body);
        const QFont caption = uiFont(TextStyle::caption2);
        fonts_.reset(
            new Fonts{application, body, caption, QFontMetricsF(body), QFontMetricsF(caption)});
    }
    return *fonts_;
}

int ContentsDelegate::rowHeight() {
    const QFontMetrics body(uiFont(TextStyle::body));
    const QFontMetrics caption(uiFont(TextStyle::caption2));
    // The name column is a body line, a 3-pixel gap and the 3-pixel share bar.
    const int nameColumn = body.height() + 3 + 3;
    const int sizeColumn = body.height() + 1 + caption.height();
    // The tallest of the 26-pixel swatch, the toggle and the two text columns, plus 2 above, 2
    // below and 4 more: with a 17-pixel body line and a 13-pixel caption, the size column is 31
    // tall, so rows are 2 + 31 + 2 + 4 = 39.
    return 2 + std::max({26, toggleSide, nameColumn, sizeColumn}) + 2 + 4;
}

QRect ContentsDelegate::toggleRect(const QRect& row) {
    // The toggle keeps 14 pixels, inset plus padding, from each side: in a row at x 0 that is 400
    // wide, inner.right() is 399 - 14 = 385, so the toggle spans 364 to 385.
    const QRect inner = row.adjusted(inset + padding, 0, -(inset + padding), 0);
    return QRect(inner.right() - toggleSide + 1, inner.center().y() - toggleSide / 2 + 1,
                 toggleSide, toggleSide);
}

QRect ContentsDelegate::badgeRect(const QRect& row) {
    const QRect toggle = toggleRect(row);
    // Eight pixels to the left of the toggle: with the row above, the badge starts at 364 - 8 - 16
    // = 340.
    return QRect(toggle.left() - spacing - badgeSide, row.center().y() - badgeSide / 2 + 1,
                 badgeSide, badgeSide);
}

QSize ContentsDelegate::sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const {
    // The width matters little: the list stretches its single column to the view's width.
    return {200, rowHeight()};
}

void ContentsDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                             const QModelIndex& index) const {
    const NodeIndex node = index.data(ContentsModel::NodeRole).value<NodeIndex>();
    // A row whose node is outside the tree paints nothing, not even its background.
    if (node < 0 || node >= vm_.tree().count())
        return;
    const DiskCore::FileTree& tree = vm_.tree();
    // The application's palette: the view's own hides the table's selection.
    const QPalette palette = QApplication::palette();
    const bool dark = isDark(palette);
    const QRect row = option.rect;

    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);

    // Background: the selection, else the hover.
    const QRectF back = QRectF(row.adjusted(inset, 1, -inset, -1));
    QColor backColor;
    // The selection is stronger on a dark palette, 0.38 against 0.22 of the accent; the hover uses
    // 0.08.
    if (option.state & QStyle::State_Selected)
        backColor = faded(uiColor(UiColor::accent, palette), dark ? 0.38 : 0.22);
    else if (index.data(ContentsModel::HoveredRole).toBool())
        backColor = faded(uiColor(UiColor::accent, palette), 0.08);
    if (backColor.isValid()) {
        QPainterPath path;
        path.addRoundedRect(back, 5, 5);
        painter->fillPath(path, backColor);
    }
    // The current row, while the list has the keyboard focus.
    paintFocusFrame(*painter, option, back.toRect(), palette);

    int x = row.left() + inset + padding;
    const int centre = row.center().y();

    // Swatch.
    QPainterPath swatch;
    // A 4 by 26 capsule centred one pixel below the row's middle.
    swatch.addRoundedRect(QRectF(x, centre - 13 + 1, 4, 26), 2, 2);
    painter->fillPath(swatch, NodeText::swatchColor(vm_, node, dark));
    x += 4 + spacing;

    // Symbol.
    const NodeFlags flags = tree.flags(node);
    // A node that could not be read has an orange symbol.
    const QColor symbolColor = uiColor(
        flags.contains(NodeFlags::noAccess) ? UiColor::orange : UiColor::secondaryLabel, palette);
    paintSymbol(*painter, NodeText::symbol(tree, node), QRectF(x + 1, centre - 8 + 1, 16, 16),
                symbolColor);
    x += 18 + spacing;

    // Right side, from the right edge: toggle, badge, size column.
    const CollectLook look = CollectLook::of(vm_, node);
    const QRect toggle = toggleRect(row);
    // A toggle disabled only by a running deletion is drawn dimmer than its case says.
    const bool free = look.state == CollectLook::Case::in || look.state == CollectLook::Case::none;
    // With a look opacity of 0.8, a disabled toggle in the in or none case is drawn at 0.4; the
    // other cases keep 0.8 even when disabled.
    const double toggleOpacity = look.opacity * (free && !look.enabled ? 0.5 : 1.0);
    paintSymbol(*painter, look.symbol, QRectF(toggle).adjusted(3, 3, -3, -3),
                faded(uiColor(look.color, palette), toggleOpacity));
    int right = toggle.left() - spacing;

    // The badge is at full strength when the mark is on this node itself and at 0.4 when another
    // node's mark covers it. Without a badge the size column moves right into its room.
    if (const std::optional<DiskCore::SafeMark> mark = vm_.safeSet().covering(node, tree)) {
        const QRect badge = badgeRect(row);
        paintSymbol(*painter, Symbol::checkmarkSealFill, badge,
                    faded(uiColor(UiColor::green, palette), mark->node == node ? 1.0 : 0.4));
        right = badge.left() - spacing;
    }

    const Fonts& fonts = this->fonts();
    const std::uint64_t size = tree.size(node);
    const std::uint64_t focusSize = tree.size(vm_.focus());
    const QString sizeText = formattedByteCount(size);
    // The share is of the focus folder's size, as the share bar below is.
    const QString shareText = percentString(size, focusSize);
    const qreal sizeAdvance = fonts.bodyMetrics.horizontalAdvance(sizeText);
    const qreal shareAdvance = fonts.captionMetrics.horizontalAdvance(shareText);
    // Both lines are right-aligned at the same edge, and the column is as wide as the wider of the
    // two, rounded up.
    const int sizeWidth = int(std::ceil(std::max(sizeAdvance, shareAdvance)));
    const qreal bodyHeight = fonts.bodyMetrics.height();
    // Centres the two-line block: with a 17-pixel body line and a 13-pixel caption the block is 31
    // tall, half of it rounds to 16, so the top is centre - 16 + 1.
    const qreal sizeTop =
        centre - std::round((bodyHeight + 1 + fonts.captionMetrics.height()) / 2) + 1;
    // Texts are drawn at their baselines: no layout of a text box per row.
    painter->setFont(fonts.body);
    painter->setPen(uiColor(UiColor::label, palette));
    painter->drawText(QPointF(right - sizeAdvance, sizeTop + fonts.bodyMetrics.ascent()), sizeText);
    painter->setFont(fonts.caption);
    painter->setPen(uiColor(UiColor::secondaryLabel, palette));
    painter->drawText(
        QPointF(right - shareAdvance, sizeTop + bodyHeight + 1 + fonts.captionMetrics.ascent()),
        shareText);
    // Six pixels more separate the size column from the name.
    right -= sizeWidth + 6;

    // Name over the share bar.
    const int columnWidth = std::max(0, right - x);
    const qreal nameTop = centre - std::round((bodyHeight + 3 + 3) / 2) + 1;
    // Hidden and synthetic nodes have their names in the secondary colour.
    const bool dim = flags.contains(NodeFlags::hidden) || tree.kind(node) == NodeKind::synthetic;
    painter->setFont(fonts.body);
    painter->setPen(uiColor(dim ? UiColor::secondaryLabel : UiColor::label, palette));
    // Middle elision keeps both the start of a name and its end, such as an extension.
    const QString name = fonts.bodyMetrics.elidedText(oneLine(NodeText::name(tree, node)),
                                                      Qt::ElideMiddle, columnWidth);
    painter->drawText(QPointF(x, nameTop + fonts.bodyMetrics.ascent()), name);
    const QRectF bar(x, nameTop + bodyHeight + 3, columnWidth, 3);
    fillCapsule(*painter, bar, faded(uiColor(UiColor::secondaryLabel, palette), 0.15));
    // An empty focus gives a share of 0 instead of a division by zero; the cap at 1.0 keeps the
    // filled part inside the track.
    const double share = focusSize == 0 ? 0.0 : double(size) / double(focusSize);
    fillCapsule(*painter, QRectF(bar.topLeft(), QSizeF(bar.width() * std::min(share, 1.0), 3)),
                faded(uiColor(UiColor::accent, palette), 0.6));

    // Undoes the font, pen and render hint set above, so the view's next painting is unaffected.
    painter->restore();
}

bool ContentsDelegate::helpEvent(QHelpEvent* event, QAbstractItemView* view,
                                 const QStyleOptionViewItem& option, const QModelIndex& index) {
    // Only tooltip events are handled here; all others go to the base delegate.
    if (!event || !view || event->type() != QEvent::ToolTip)
        return QStyledItemDelegate::helpEvent(event, view, option, index);
    const NodeIndex node = index.data(ContentsModel::NodeRole).value<NodeIndex>();
    QString text;
    if (node >= 0) {
        const DiskCore::FileTree& tree = vm_.tree();
        // The toggle region is tested first, then the badge, but the badge only when a mark covers
        // the node; anywhere else the row's own help text shows.
        if (toggleRect(option.rect).contains(event->pos())) {
            text = CollectLook::of(vm_, node).toolTip;
        } else if (const std::optional<DiskCore::SafeMark> mark =
                       vm_.safeSet().covering(node, tree);
                   mark && badgeRect(option.rect).contains(event->pos())) {
            text = QStringLiteral("Safe to delete (AI): ") +
                   oneLine(QString::fromStdString(mark->reason));
        } else {
            text = NodeText::rowToolTip(tree, node);
        }
    }
    // An empty text hides any tooltip already shown and still reports the event as handled, so the
    // base delegate shows none of its own.
    if (text.isEmpty()) {
        QToolTip::hideText();
        event->ignore();
        return true;
    }
    // Passing the row's rectangle makes Qt hide the tooltip once the pointer leaves that row.
    QToolTip::showText(event->globalPos(), plainToolTip(text), view->viewport(), option.rect);
    return true;
}
