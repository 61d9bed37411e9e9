/*
 * Builds one chip for a collected node: a capsule painted by the chip itself, with a kind symbol
 * and the size text, plus two child widgets, an eliding name label and a remove button, which it
 * positions by hand. measures() caches the pixel widths and heights of the four parts for the
 * current fonts. places() lays the parts out from those measures, leading to trailing and centred
 * on the chip's height, and serves both paintEvent and placeChildren, so the drawn parts and the
 * child widgets use the same rectangles. changeEvent drops the cache on font or direction changes
 * so the next size hint and placement measure again.
 */
#include "views/CollectorChip.h"

#include "kit/Controls.h"
#include "kit/ElidedLabel.h"
#include "kit/PlainText.h"
#include "kit/SymbolButton.h"
#include "kit/Symbols.h"
#include "kit/UiColors.h"
#include "kit/UiFont.h"
#include "model/Formatting.h"
#include "model/MainViewModel.h"
#include "views/NodeText.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QStyle>

#include <cmath>

namespace {

constexpr int padding = 8;  // leading and trailing
constexpr int paddingY = 4; // above and below
constexpr int gap = 4;
// The name's widest extent in pixels: both the label's maximum width and the width measured for
// the name are capped at it.
constexpr int nameLimit = 160;

QFont sizeFont() {
    return uiFont(TextStyle::caption);
}

// The width a one-line text needs, up to a limit: a long name is measured
// only as far as it takes to pass the limit.
int widthUpTo(const QString& text, const QFont& font, int limit) {
    const QFontMetricsF metrics(font);
    // Only a text longer than 48 UTF-16 units is first measured on its first 48; if that prefix
    // alone is wider than the limit, the full string is never measured, so a 300-character name
    // costs one 48-character measurement.
    constexpr qsizetype enough = 48;
    if (text.size() > enough) {
        qsizetype cut = enough;
        // A cut between the two halves of a surrogate pair would leave a lone high surrogate in
        // the prefix, so the cut steps back one unit.
        if (text[cut - 1].isHighSurrogate())
            --cut;
        // Only a prefix wider than the limit by more than an average character decides early;
        // otherwise the whole text is measured below, e.g. an advance of 101.2 gives 102 + 1 =
        // 103, under the 160 cap.
        if (metrics.horizontalAdvance(text.first(cut)) > limit + metrics.averageCharWidth())
            return limit;
    }
    // Whole pixels rounded up: a width rounded down would cut the text it fits.
    return std::min(limit, int(std::ceil(metrics.horizontalAdvance(text))) + 1);
}

} // namespace

// The folder flag and the size text are taken once here, from the tree as it is now; nothing in
// the chip sets them again.
CollectorChip::CollectorChip(MainViewModel& vm, DiskCore::NodeIndex node, QWidget* parent)
    : QWidget(parent), vm_(vm), node_(node), folder_(vm.tree().isDirectory(node)),
      sizeText_(formattedByteCount(vm.tree().size(node))) {
    const DiskCore::FileTree& tree = vm_.tree();
    const QString name = NodeText::name(tree, node);
    name_ = new ElidedLabel(this);
    name_->setElideMode(Qt::ElideRight);
    // The same cap measures() applies to the name width, so the label never needs more room than
    // the chip reserves for it.
    name_->setMaximumWidth(nameLimit);
    // The chip's help text, the full path, shows over the name too.
    name_->setShowsWholeTextAsToolTip(false);
    name_->setText(name);
    remove_ = new SymbolButton(Symbol::xmarkCircleFill, UiColor::secondaryLabel, 14, this);
    setPlainToolTip(remove_, tr("Remove from the Collector"));
    // Every chip has one: the name tells them apart.
    remove_->setAccessibleName(tr("Remove “%1” from the Collector").arg(oneLine(name)));
    // Set from the deletion state at the time the chip is made.
    remove_->setEnabled(!vm_.deletionProgress());
    // The button only asks the view model to take the node out; the chip takes no further step
    // itself.
    connect(remove_, &QAbstractButton::clicked, this, [this] { vm_.removeFromCollector(node_); });
    // The size is drawn, not a label of its own: assistive tools find it here.
    setAccessibleDescription(sizeText_);
    // A node without a path gets no help text.
    if (const std::optional<QString> path = NodeText::path(tree, node))
        setToolTip(nameToolTip(*path));
    // With a fixed policy and a minimum hint equal to the hint, a layout gives the chip exactly
    // its measured size.
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

const CollectorChip::Measures& CollectorChip::measures() const {
    // Filled on first use and kept until changeEvent resets it; measures_ is mutable so the const
    // sizeHint and places can fill it. The symbol's side and the size text's height are both the
    // caption font's line height.
    if (!measures_) {
        const QFontMetrics sizeMetrics(sizeFont());
        measures_ = Measures{sizeMetrics.height(),
                             widthUpTo(oneLine(name_->text()), name_->font(), nameLimit),
                             QFontMetrics(name_->font()).height(),
                             // As wide as a label showing it would be.
                             sizeMetrics
                                 .boundingRect(QRect(0, 0, QWIDGETSIZE_MAX, sizeMetrics.height()),
                                               Qt::AlignLeft | Qt::TextSingleLine, sizeText_)
                                 .width(),
                             sizeMetrics.height(), remove_->sizeHint()};
    }
    return *measures_;
}

// Each part starts after the previous one plus a 4-pixel gap: with a 13-pixel symbol, a 100-pixel
// name and a 40-pixel size, the symbol sits at x 8, the name at 25, the size at 129 and the button
// at 173.
CollectorChip::Places CollectorChip::places() const {
    const Measures& m = measures();
    const int middle = height() / 2;
    // Integer halving: a 13-pixel part in a 25-pixel chip gets top 12 - 6 = 6.
    const auto centred = [middle](int x, int w, int h) { return QRect(x, middle - h / 2, w, h); };
    Places at;
    int x = padding;
    at.symbol = centred(x, m.symbolSide, m.symbolSide);
    x += m.symbolSide + gap;
    at.name = centred(x, m.nameWidth, m.nameHeight);
    x += m.nameWidth + gap;
    at.size = centred(x, m.sizeWidth, m.sizeHeight);
    x += m.sizeWidth + gap;
    at.button = centred(x, m.button.width(), m.button.height());
    // Trailing to leading in a right-to-left layout.
    for (QRect* place : {&at.symbol, &at.name, &at.size, &at.button})
        *place = QStyle::visualRect(layoutDirection(), rect(), *place);
    return at;
}

QSize CollectorChip::sizeHint() const {
    const Measures& m = measures();
    // Two paddings, three gaps and the four parts: with the numbers above and a 14-pixel button, 8
    // + 13 + 4 + 100 + 4 + 40 + 4 + 14 + 8 = 195.
    const int width = padding + m.symbolSide + gap + m.nameWidth + gap + m.sizeWidth + gap +
                      m.button.width() + padding;
    // The tallest part plus 4 pixels above and below.
    const int height =
        std::max({m.symbolSide, m.nameHeight, m.sizeHeight, m.button.height()}) + 2 * paddingY;
    return {width, height};
}

QSize CollectorChip::minimumSizeHint() const {
    // A layout can never squeeze the chip and make its parts overlap.
    return sizeHint();
}

// Only the two child widgets are moved; the symbol and the size are drawn at paint time from the
// same places().
void CollectorChip::placeChildren() {
    const Places at = places();
    name_->setGeometry(at.name);
    remove_->setGeometry(at.button);
}

void CollectorChip::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // places() centres on the current height and mirrors across the current rectangle, so a new
    // size needs new positions.
    placeChildren();
}

void CollectorChip::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::FontChange || event->type() == QEvent::ApplicationFontChange ||
        event->type() == QEvent::LayoutDirectionChange) {
        // New fonts change every measure; updateGeometry tells the parent layout that the size
        // hint changed before the children are placed again.
        measures_.reset();
        updateGeometry();
        placeChildren();
    }
}

void CollectorChip::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // A half-pixel inset puts the 1-pixel outline on whole pixels, inside the widget's rectangle.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath capsule;
    // Radii of half the height give fully round ends.
    capsule.addRoundedRect(box, box.height() / 2, box.height() / 2);
    painter.fillPath(capsule, uiColor(UiColor::controlBackground));
    painter.setPen(QPen(uiColor(UiColor::separator), 1));
    painter.drawPath(capsule);

    const Places at = places();
    paintSymbol(painter, folder_ ? Symbol::folder : Symbol::doc, QRectF(at.symbol),
                uiColor(UiColor::label));
    painter.setFont(sizeFont());
    painter.setPen(uiColor(UiColor::secondaryLabel, palette()));
    painter.drawText(at.size, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, sizeText_);
}

void CollectorChip::mouseDoubleClickEvent(QMouseEvent* event) {
    // Only a left-button double click reveals the node; other buttons do nothing.
    if (event->button() == Qt::LeftButton)
        vm_.revealInFinder(node_);
}
