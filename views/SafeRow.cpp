/*
 * Shows one mark of the AI review as a row: a tick box, the name with its category capsule and a
 * note when less sure, the path, the reason, the size, and buttons to stop suggesting the folder
 * and to collect it. Ticking emits tickChanged with the node; a left click shows the node on the
 * chart; a right click emits menuRequested and leaves the menu to the receiver. follow() disables
 * the tick box while the node is in the Collector. The constructor calls it once, so it has to run
 * again when the Collector changes. The row paints only its hover highlight; the helper classes
 * paint the capsule and the tick outline.
 */
#include "views/SafeRow.h"

#include "kit/Controls.h"
#include "kit/ElidedLabel.h"
#include "kit/FocusKeeper.h"
#include "kit/Layouts.h"
#include "kit/PlainText.h"
#include "kit/WrappingLabel.h"
#include "model/Formatting.h"
#include "model/MainViewModel.h"
#include "views/CollectButton.h"
#include "views/NodeText.h"

#include <QCheckBox>
#include <QContextMenuEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QStyleOptionButton>
#include <QVBoxLayout>

using DiskCore::NodeIndex;

namespace {

// The mark's category on a green capsule.
class CategoryTag : public QLabel {
public:
    explicit CategoryTag(const QString& text) {
        setTextFormat(Qt::PlainText);
        // oneLine keeps a category with line breaks on one line, and the Maximum policy keeps the
        // capsule as narrow as its text.
        setText(oneLine(text));
        setUiFont(this, TextStyle::caption2, QFont::Medium);
        setTextColor(this, UiColor::green);
        setContentsMargins(5, 1, 5, 1);
        setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    }

protected:
    void paintEvent(QPaintEvent* event) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QColor fill = uiColor(UiColor::green);
        fill.setAlphaF(0.15f);
        QPainterPath capsule;
        const QRectF box = QRectF(rect());
        // A corner radius of half the height rounds the ends fully: a height of 16 gives a radius
        // of 8.
        capsule.addRoundedRect(box, box.height() / 2, box.height() / 2);
        painter.fillPath(capsule, fill);
        // The painter is ended first because QLabel::paintEvent opens its own painter on this
        // widget, and one widget can have only one active painter.
        painter.end();
        QLabel::paintEvent(event);
    }
};

// A tick box whose box keeps an outline that reads on the list's background:
// the style draws it from the window colour, which in the dark appearance is
// barely lighter than the list. The outline goes over the style's own, in
// the secondary label colour; while the box shows the keyboard focus, the
// style's focus outline stays.
class TickBox : public QCheckBox {
protected:
    void paintEvent(QPaintEvent* event) override {
        QCheckBox::paintEvent(event);
        QStyleOptionButton option;
        initStyleOption(&option);
        // While the box shows keyboard focus, the style's focus ring is left as it is.
        if ((option.state & QStyle::State_HasFocus) &&
            (option.state & QStyle::State_KeyboardFocusChange))
            return;
        const QRect box = style()->subElementRect(QStyle::SE_CheckBoxIndicator, &option, this);
        QColor outline = uiColor(UiColor::secondaryLabel, palette());
        if (!isEnabled())
            outline.setAlphaF(outline.alphaF() / 2);
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(outline, 1));
        painter.setBrush(Qt::NoBrush);
        // The style's 1-pixel outline along the edge of the box.
        painter.drawRect(QRectF(box).adjusted(0.5, 0.5, -0.5, -0.5));
    }
};

} // namespace

SafeRow::SafeRow(MainViewModel& vm, DiskCore::SafeMark mark, bool ticked, QWidget* parent)
    : QWidget(parent), vm_(vm), mark_(std::move(mark)), size_(vm_.tree().size(mark_.node)) {
    const DiskCore::FileTree& tree = vm_.tree();
    const NodeIndex node = mark_.node;
    setPlainToolTip(this, tr("Click to show it on the chart"));
    setAttribute(Qt::WA_Hover); // painted again as the pointer comes and goes

    auto* row = rowLayout(this, 8, {12, 3, 12, 3});

    tick_ = new TickBox;
    tick_->setChecked(ticked);
    tick_->setAccessibleName(NodeText::name(tree, node));
    connect(tick_, &QCheckBox::toggled, this,
            [this](bool on) { emit tickChanged(mark_.node, on); });
    row->addWidget(tick_, 0, Qt::AlignTop);

    auto* text = columnLayout(nullptr, 3);
    auto* title = rowLayout(nullptr, 6);
    // Each text is given after its font: it is measured once.
    auto* name = new ElidedLabel(QString(), Qt::ElideMiddle);
    setUiFont(name, TextStyle::body, QFont::Medium);
    name->setText(NodeText::name(tree, node));
    title->addWidget(name);
    title->addWidget(new CategoryTag(QString::fromStdString(mark_.category)));
    // Only the confidence "medium" gets the note; any other value shows nothing extra.
    if (mark_.confidence == "medium") {
        QLabel* unsure = plainLabel(tr("less sure"), TextStyle::caption2, UiColor::orange);
        setPlainToolTip(unsure, tr("Claude is fairly, but not fully, sure this is safe. Check "
                                   "it before deleting."));
        title->addWidget(unsure);
    }
    title->addStretch(1);
    text->addLayout(title);
    auto* path = new ElidedLabel(QString(), Qt::ElideMiddle);
    setUiFont(path, TextStyle::caption, std::nullopt, true);
    setTextColor(path, UiColor::secondaryLabel);
    // A node without a path shows an empty path line.
    path->setText(abbreviatingHome(NodeText::path(tree, node).value_or(QString())));
    text->addWidget(path);
    text->addWidget(wrappingLabel(eachLine(QString::fromStdString(mark_.reason)),
                                  TextStyle::caption, UiColor::secondaryLabel));
    row->addLayout(text, 1);

    auto* side = columnLayout(nullptr, 4);
    QLabel* size = plainLabel(formattedByteCount(size_), TextStyle::body);
    side->addWidget(size, 0, Qt::AlignRight);
    auto* buttons = rowLayout(nullptr, 2);
    auto* never = new SymbolButton(Symbol::eyeSlash, UiColor::secondaryLabel, 16);
    never_ = never;
    never->setFixedSize(22, 22);
    setPlainToolTip(never, tr("Don’t suggest this folder again"));
    // Every row has one: the name tells them apart.
    never->setAccessibleName(
        tr("Don’t suggest “%1” again").arg(oneLine(NodeText::name(tree, node))));
    // The click only asks the model; the row is not removed here.
    connect(never, &QAbstractButton::clicked, this, [this] { vm_.dontSuggestAgain(mark_.node); });
    buttons->addWidget(never);
    collect_ = new CollectButton(vm_, node);
    buttons->addWidget(collect_);
    side->addLayout(buttons);
    side->addStretch(1);
    row->addLayout(side);
    row->setAlignment(side, Qt::AlignTop);

    follow();
}

void SafeRow::follow() {
    // A collected node cannot be ticked; the tick box is enabled again once the node leaves the
    // Collector.
    setEnabledKeepingFocus(tick_, !vm_.collector().contains(mark_.node));
}

void SafeRow::showOnChart(MainViewModel& vm, NodeIndex node) {
    const DiskCore::FileTree& tree = vm.tree();
    // The node may have gone since the row was built; an index out of range or a dead node is
    // ignored.
    if (node < 0 || node >= tree.count() || !tree.isAlive(node))
        return;
    // The chart opens on the parent so the node is seen among its siblings; a node without a
    // parent opens the root.
    vm.navigate(tree.parent(node).value_or(DiskCore::FileTree::root));
    vm.select(node);
}

void SafeRow::mousePressEvent(QMouseEvent* event) {
    // Taken, so that the release comes back here.
    event->setAccepted(event->button() == Qt::LeftButton);
}

void SafeRow::mouseReleaseEvent(QMouseEvent* event) {
    // The release counts only inside the row, so pressing and then dragging off cancels the click.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        showOnChart(vm_, mark_.node);
    QWidget::mouseReleaseEvent(event);
}

void SafeRow::contextMenuEvent(QContextMenuEvent* event) {
    emit menuRequested(mark_.node, event->globalPos());
}

void SafeRow::paintEvent(QPaintEvent*) {
    // Only the hover highlight is drawn; WA_Hover repaints the row as the pointer enters and
    // leaves.
    if (!underMouse())
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor fill = uiColor(UiColor::accent);
    fill.setAlphaF(0.08f);
    QPainterPath back;
    // The highlight is inset by 6 at the sides and 1 at the top and bottom, with 5-pixel corners.
    back.addRoundedRect(QRectF(rect()).adjusted(6, 1, -6, -1), 5, 5);
    painter.fillPath(back, fill);
}
