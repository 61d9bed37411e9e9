#include "views/CollectorChip.h"

#include "kit/Controls.h"
#include "kit/ElidedLabel.h"
#include "kit/Layouts.h"
#include "kit/PlainText.h"
#include "kit/SymbolButton.h"
#include "kit/SymbolLabel.h"
#include "model/Formatting.h"
#include "model/MainViewModel.h"
#include "views/NodeText.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

CollectorChip::CollectorChip(MainViewModel& vm, DiskCore::NodeIndex node, QWidget* parent)
    : QWidget(parent), vm_(vm), node_(node) {
    const DiskCore::FileTree& tree = vm_.tree();
    auto* row = rowLayout(this, 4, {8, 4, 8, 4});
    const int symbolSide = QFontMetrics(uiFont(TextStyle::caption)).height();
    row->addWidget(new SymbolLabel(tree.isDirectory(node) ? Symbol::folder : Symbol::doc,
                                   UiColor::label, symbolSide));
    const QString name = NodeText::name(tree, node);
    auto* nameLabel = new ElidedLabel(name, Qt::ElideRight);
    nameLabel->setMaximumWidth(160);
    // The chip's help text, the full path, shows over the name too.
    nameLabel->setShowsWholeTextAsToolTip(false);
    row->addWidget(nameLabel);
    row->addWidget(plainLabel(formattedByteCount(tree.size(node)), TextStyle::caption,
                              UiColor::secondaryLabel));
    remove_ = new SymbolButton(Symbol::xmarkCircleFill, UiColor::secondaryLabel, 14);
    setPlainToolTip(remove_, tr("Remove from the Collector"));
    // Every chip has one: the name tells them apart.
    remove_->setAccessibleName(tr("Remove “%1” from the Collector").arg(oneLine(name)));
    remove_->setEnabled(!vm_.deletionProgress());
    connect(remove_, &QAbstractButton::clicked, this, [this] { vm_.removeFromCollector(node_); });
    row->addWidget(remove_);
    if (const std::optional<QString> path = NodeText::path(tree, node))
        setToolTip(nameToolTip(*path));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void CollectorChip::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath capsule;
    capsule.addRoundedRect(box, box.height() / 2, box.height() / 2);
    painter.fillPath(capsule, uiColor(UiColor::controlBackground));
    painter.setPen(QPen(uiColor(UiColor::separator), 1));
    painter.drawPath(capsule);
}

void CollectorChip::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton)
        vm_.revealInFinder(node_);
}
