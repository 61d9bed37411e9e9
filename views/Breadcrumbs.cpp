#include "views/Breadcrumbs.h"

#include "kit/Controls.h"
#include "kit/Layouts.h"
#include "kit/PlainText.h"
#include "kit/SymbolLabel.h"
#include "model/MainViewModel.h"
#include "views/NodeText.h"

#include <QAbstractButton>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QPainter>
#include <QScrollBar>
#include <QTimer>

#include <cmath>

namespace {

constexpr int longestCrumb = 320;

// A crumb: plain text without border or background, the focus in semibold
// and the primary colour, the others in the secondary colour.
class Crumb : public QAbstractButton {
public:
    Crumb(const QString& title, bool current) : current_(current) {
        setText(oneLine(title));
        setUiFont(this, TextStyle::body, current ? QFont::DemiBold : QFont::Normal);
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::TabFocus);
        setAccessibleName(text());
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    }
    QSize sizeHint() const override {
        // Rounded up: a width rounded down would cut the title short.
        const int advance = int(std::ceil(QFontMetricsF(font()).horizontalAdvance(text())));
        return {std::min(longestCrumb, advance) + 8, fontMetrics().height() + 4};
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setFont(font());
        QColor color = uiColor(current_ ? UiColor::label : UiColor::secondaryLabel);
        if (isDown())
            color = uiColor(UiColor::label);
        painter.setPen(color);
        const QRect box = rect().adjusted(4, 0, -4, 0);
        painter.drawText(box, Qt::AlignVCenter | Qt::AlignLeft,
                         fontMetrics().elidedText(text(), Qt::ElideMiddle, box.width()));
    }

private:
    bool current_;
};

} // namespace

Breadcrumbs::Breadcrumbs(MainViewModel& vm, QWidget* parent) : QScrollArea(parent), vm_(vm) {
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setWidgetResizable(true);
    viewport()->setAutoFillBackground(false);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    scrollSidewaysWithWheel(this);
    connect(&vm_, &MainViewModel::focusChanged, this, [this] {
        rebuild();
        // After the new row has been laid out.
        QTimer::singleShot(
            0, this, [this] { horizontalScrollBar()->setValue(horizontalScrollBar()->maximum()); });
    });
    rebuild();
}

QSize Breadcrumbs::sizeHint() const {
    const QSize content = widget() ? widget()->sizeHint() : QSize();
    return {content.width(), content.height()};
}

QSize Breadcrumbs::minimumSizeHint() const {
    return {60, widget() ? widget()->sizeHint().height() : 0};
}

QStringList Breadcrumbs::titles() const {
    QStringList result;
    if (row_) {
        for (const QAbstractButton* crumb : row_->findChildren<QAbstractButton*>())
            result << crumb->text();
    }
    return result;
}

void Breadcrumbs::rebuild() {
    // The crumb that was clicked may still be handling its click.
    if (QWidget* old = takeWidget()) {
        old->hide();
        old->deleteLater();
    }
    row_ = new QWidget;
    row_->setAutoFillBackground(false);
    auto* layout = rowLayout(row_, 2);
    const DiskCore::FileTree& tree = vm_.tree();
    const DiskCore::NodeIndex focus = vm_.focus();
    const std::vector<DiskCore::NodeIndex> chain = tree.ancestry(focus);
    const int chevron = QFontMetrics(uiFont(TextStyle::caption2)).height();
    for (std::size_t offset = 0; offset < chain.size(); ++offset) {
        const DiskCore::NodeIndex node = chain[offset];
        if (offset >= 1)
            layout->addWidget(
                new SymbolLabel(Symbol::chevronRight, UiColor::tertiaryLabel, chevron));
        auto* crumb = new Crumb(NodeText::name(tree, node), node == focus);
        if (crumb->fontMetrics().horizontalAdvance(crumb->text()) > longestCrumb)
            setPlainToolTip(crumb, NodeText::name(tree, node));
        connect(crumb, &QAbstractButton::clicked, this, [this, node] { vm_.navigate(node); });
        layout->addWidget(crumb);
    }
    layout->addStretch(1);
    setWidget(row_);
    row_->setAutoFillBackground(false); // setWidget turns it on
    setFixedHeight(row_->sizeHint().height());
    updateGeometry();
}
