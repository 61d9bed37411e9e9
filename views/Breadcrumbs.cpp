#include "views/Breadcrumbs.h"

#include "kit/Controls.h"
#include "kit/FocusKeeper.h"
#include "kit/Layouts.h"
#include "kit/PlainText.h"
#include "kit/SymbolLabel.h"
#include "kit/TabOrder.h"
#include "model/MainViewModel.h"
#include "views/NodeText.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPainter>
#include <QScrollBar>
#include <QTimer>

#include <cmath>

namespace {

// A crumb: plain text without border or background, the focus in semibold
// and the primary colour, the others in the secondary colour. The whole name
// shows, however long: the row scrolls. Return and Enter press it as Space
// does.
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
        return {advance + 2 * margin, fontMetrics().height() + 4};
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setFont(font());
        QColor color = uiColor(current_ ? UiColor::label : UiColor::secondaryLabel);
        if (isDown())
            color = uiColor(UiColor::label);
        painter.setPen(color);
        painter.drawText(rect().adjusted(margin, 0, -margin, 0),
                         Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine, text());
        paintFocusFrame(painter, this, rect());
    }
    void keyPressEvent(QKeyEvent* event) override {
        if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) &&
            !event->isAutoRepeat()) {
            click();
            return;
        }
        QAbstractButton::keyPressEvent(event);
    }

private:
    static constexpr int margin = 4;
    bool current_;
};

} // namespace

Breadcrumbs::Breadcrumbs(MainViewModel& vm, QWidget* parent) : QScrollArea(parent), vm_(vm) {
    makeSidewaysRow(this);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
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
    QWidget* old = row_;
    // The new row stands in the window before the old one goes: a crumb
    // pressed from the keyboard hands the focus on to the new focus's crumb.
    row_ = new QWidget(viewport());
    row_->setAutoFillBackground(false);
    auto* layout = rowLayout(row_, 2);
    const DiskCore::FileTree& tree = vm_.tree();
    const DiskCore::NodeIndex focus = vm_.focus();
    const std::vector<DiskCore::NodeIndex> chain = tree.ancestry(focus);
    const int chevron = QFontMetrics(uiFont(TextStyle::caption2)).height();
    Crumb* last = nullptr;
    for (std::size_t offset = 0; offset < chain.size(); ++offset) {
        const DiskCore::NodeIndex node = chain[offset];
        if (offset >= 1)
            layout->addWidget(
                new SymbolLabel(Symbol::chevronRight, UiColor::tertiaryLabel, chevron));
        last = new Crumb(NodeText::name(tree, node), node == focus);
        connect(last, &QAbstractButton::clicked, this, [this, node] { vm_.navigate(node); });
        layout->addWidget(last);
    }
    layout->addStretch(1);
    if (old) {
        row_->show();
        focusLeaves({old}, last);
        // The crumb that was clicked may still be handling its click.
        takeWidget();
        old->hide();
        old->deleteLater();
    }
    setWidget(row_);
    row_->setAutoFillBackground(false); // setWidget turns it on
    setFixedHeight(row_->sizeHint().height());
    updateGeometry();
    keepTabOrderInReadingOrder(this);
}
